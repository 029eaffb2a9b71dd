#pragma once
// When the residual filter's sums may be made in doubles, exactly: for
// sum |cof| * max |x| < 2^50 every product and every partial sum (the
// rounding term 2^19 included) is an integer below 2^53, so fused
// multiply-adds are exact whatever their order and the sum is the
// prediction itself (no wrap either); 2^-20 times it, rounded down, is its
// arithmetic shift by 20, below 2^30 in magnitude. Shared by the short- and
// the long-order kernels. Include only where AVX2 variants are compiled
// (ORVANE_ISA_VARIANTS).
#include <immintrin.h>

#include <cstdint>

#include "core/avx2_load.h"

namespace lpc_doubles {

constexpr int kNarrowBits = 24;  // max |x| below 2^kNarrowBits ...
constexpr int kExactBits = 50;   // ... and sum |cof| * max |x| below 2^kExactBits

// max |x[k]| over k < count, as an unsigned value (|INT32_MIN| = 2^31).
__attribute__((target("avx2"))) inline uint32_t MaxMagnitude(const int32_t* x, int count) {
  constexpr int kLanes = 8;
  __m256i m = _mm256_setzero_si256();
  int k = 0;
  for (; k + kLanes <= count; k += kLanes) m = _mm256_max_epu32(m, _mm256_abs_epi32(avx2::Load(x + k)));
  alignas(32) uint32_t lanes[kLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), m);
  uint32_t r = 0;
  for (uint32_t v : lanes) r = v > r ? v : r;
  for (; k < count; ++k) {
    const uint32_t a = x[k] < 0 ? 0u - static_cast<uint32_t>(x[k]) : static_cast<uint32_t>(x[k]);
    r = a > r ? a : r;
  }
  return r;
}

// sum |cof[j]| over j < P (below 2^41 for P <= 1023).
inline uint64_t CoefficientMagnitudes(const int32_t* cof, int P) {
  uint64_t sumAbs = 0;
  for (int j = 0; j < P; ++j) sumAbs += static_cast<uint64_t>(cof[j] < 0 ? -int64_t{cof[j]} : int64_t{cof[j]});
  return sumAbs;
}

// True where the sums of x[-P .. n) with cof[0 .. P) are exact in doubles.
__attribute__((target("avx2"))) inline bool ExactInDoubles(const int32_t* x, int n, int P, const int32_t* cof) {
  const uint64_t sumAbs = CoefficientMagnitudes(cof, P);
  const uint64_t peak = MaxMagnitude(x - P, n + P);
  if (peak >= (uint64_t{1} << kNarrowBits)) return false;
  // sumAbs * peak < 2^kExactBits, without the product's overflow
  return peak == 0 || sumAbs <= ((uint64_t{1} << kExactBits) - 1) / peak;
}

// dst[k] = src[k] for k < count.
__attribute__((target("avx2"))) inline void ToDoubles(const int32_t* src, int count, double* dst) {
  int k = 0;
  for (; k + 4 <= count; k += 4)
    _mm256_storeu_pd(dst + k, _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k))));
  for (; k < count; ++k) dst[k] = src[k];
}

}  // namespace lpc_doubles
