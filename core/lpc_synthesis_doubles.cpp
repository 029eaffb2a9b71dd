#include "core/lpc_synthesis_doubles.h"

#include "core/format_limits.h"
#include "core/isa.h"
#include "core/parcor_table.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

#include "core/lpc_doubles.h"

// The prediction of sample i is s = 2^19 + sum cof[j-1] x[i-j], and the new
// sample e - floor(s 2^-20) = ceil(e - s 2^-20). With every |x| < B, where
// sum |cof| * (B - 1) < 2^52 and B <= 2^24, that is made in doubles exactly:
// in units of 2^-20 the terms are e 2^20 (at most 2^51 in magnitude), 2^19 and
// the integer products, so every partial sum, in any order, is an integer
// below 2^51 + 2^19 + 2^52 < 2^53, and the fused multiply-adds make them
// exactly with the coefficients scaled by 2^-20 (a change of exponent only).
// The sum is then the prediction itself (no wrap modulo 2^64), and a new
// sample below B needs no wrap to 32 bits either. Each batch checks its new
// samples against B and stops before writing any where one is not.
//
// The samples, history and those made so far, are kept as doubles in a
// buffer that stays in the first-level cache with the reversed coefficients
// (padded at the front with zeros to a multiple of 4 taps). A batch of 8
// outputs is 8 dot products over that window, 4 taps a vector, one
// coefficient load for the 8: output k + 4 reads at the taps m the inputs
// output k reads at the taps m + 4, so 4 input loads serve each 8 products.
// The dot products leave out the previous batch as well as the batch's own
// samples (zeros in the buffer while they run), so that they need not wait
// for the previous batch's chain: the products with the new samples make a
// chain from one output to the next (one fused multiply-add and one rounding
// per output), done in scalars, and each new sample is multiplied into the
// next batch's outputs as soon as it is made.
namespace {

constexpr int kQ = kCoefPrecision;
constexpr int kBatch = 8;
constexpr int kLanes = 4;          // doubles per vector
constexpr int kChunk = 1024;       // outputs per fill of the doubles buffer
constexpr int kLead = kLanes;      // buffer slots before the history, for the padding taps
constexpr int kNarrowBits = lpc_doubles::kNarrowBits;  // samples below 2^kNarrowBits ...
constexpr int kExactBits = 52;  // ... and sum |cof| * max |x| below 2^kExactBits (the residual term counted in)
constexpr int kBufferSize = kLead + kMaxPredictionOrder + kChunk + 2 * kBatch;

// The largest B <= 2^24 with sum |cof| * (B - 1) < 2^52.
uint32_t SampleBound(const int32_t* cof, int P) {
  const uint64_t sumAbs = lpc_doubles::CoefficientMagnitudes(cof, P);
  const uint64_t cap = uint64_t{1} << kNarrowBits;
  if (sumAbs == 0) return cap;
  const uint64_t b = ((uint64_t{1} << kExactBits) - 1) / sumAbs + 1;
  return static_cast<uint32_t>(b < cap ? b : cap);
}

// Sums of the lanes of a0 .. a3, as the lanes of the result.
ORVANE_TARGET_X86V3 inline __m256d LaneSums(__m256d a0, __m256d a1, __m256d a2, __m256d a3) {
  const __m256d t01 = _mm256_hadd_pd(a0, a1), t23 = _mm256_hadd_pd(a2, a3);
  return _mm256_add_pd(_mm256_blend_pd(t01, t23, 0xC), _mm256_permute2f128_pd(t01, t23, 0x21));
}

// The 8 dot products of rc[0 .. taps) with the windows w + k, k = 0 .. 7, as
// the lanes of a[k] (taps a multiple of 4).
ORVANE_TARGET_X86V3 inline void DotProducts(const double* rc, int taps, const double* w, __m256d a[kBatch]) {
  __m256d held[kLanes];
  for (int k = 0; k < kBatch; ++k) a[k] = _mm256_setzero_pd();
  for (int k = 0; k < kLanes; ++k) held[k] = _mm256_loadu_pd(w + k);
  for (int m = 0; m < taps; m += kLanes) {
    const __m256d c = _mm256_load_pd(rc + m);
    for (int k = 0; k < kLanes; ++k) a[k] = _mm256_fmadd_pd(c, held[k], a[k]);
    for (int k = 0; k < kLanes; ++k) {
      held[k] = _mm256_loadu_pd(w + m + kLanes + k);
      a[kLanes + k] = _mm256_fmadd_pd(c, held[k], a[kLanes + k]);
    }
  }
}

// The products of sample t of the previous batch with this batch's outputs
// 0..3 and 4..7 (taps kBatch + k - t), subtracted from c0 and c1.
struct CrossTaps {
  __m256d taps[kBatch][2];

  ORVANE_TARGET_X86V3 explicit CrossTaps(const double* tap) {
    for (int t = 0; t < kBatch; ++t)
      for (int h = 0; h < 2; ++h) {
        const double* c = tap + kBatch + kLanes * h - t;
        taps[t][h] = _mm256_setr_pd(c[0], c[1], c[2], c[3]);
      }
  }

  ORVANE_TARGET_X86V3 void Subtract(int t, __m256d y, __m256d& c0, __m256d& c1) const {
    c0 = _mm256_fnmadd_pd(y, taps[t][0], c0);
    c1 = _mm256_fnmadd_pd(y, taps[t][1], c1);
  }
};

ORVANE_TARGET_X86V3 int SynthesizeBatches(int32_t* x, int n, int P, const int32_t* cof, double bound) {
  const int P4 = (P + kLanes - 1) & ~(kLanes - 1);
  const int pad = P4 - P;
  const double scale = 1.0 / (1 << kQ);
  alignas(32) double rc[kMaxPredictionOrder + kLanes];
  for (int m = 0; m < pad; ++m) rc[m] = 0.0;
  for (int m = 0; m < P; ++m) rc[pad + m] = cof[P - 1 - m] * scale;
  double tap[2 * kBatch];  // tap j, scaled (0 for j = 0 and j > P)
  for (int j = 0; j < 2 * kBatch; ++j) tap[j] = j >= 1 && j <= P ? cof[j - 1] * scale : 0.0;
  __m128d recent[kBatch];
  for (int j = 1; j < kBatch; ++j) recent[j] = _mm_set1_pd(tap[j]);
  const CrossTaps cross(tap);
  const __m256d half = _mm256_set1_pd(0.5);  // the rounding term, scaled
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  const __m256d limit = _mm256_set1_pd(bound);
  alignas(32) double xd[kBufferSize];
  const int whole = n & ~(kBatch - 1);
  for (int c0 = 0; c0 < whole; c0 += kChunk) {
    const int c1 = whole - c0 < kChunk ? whole : c0 + kChunk;
    // xd[kLead + P + k] will be sample c0 + k. The history from x, but for
    // its last batch, which stands for the previous batch; zeros for that
    // and for the samples not made yet.
    for (int k = 0; k < kLead; ++k) xd[k] = 0.0;
    for (int k = 0; k < P - kBatch; ++k) xd[kLead + k] = x[c0 - P + k];
    for (int k = kLead + P - kBatch; k < kLead + P + (c1 - c0) + 2 * kBatch; ++k) xd[k] = 0.0;
    const __m128i* last = reinterpret_cast<const __m128i*>(x + c0 - kBatch);
    __m256d lo = _mm256_cvtepi32_pd(_mm_loadu_si128(last)), hi = _mm256_cvtepi32_pd(_mm_loadu_si128(last + 1));
    __m256d cross0 = _mm256_setzero_pd(), cross1 = cross0;
    for (int t = 0; t < kBatch; ++t) cross.Subtract(t, _mm256_set1_pd(x[c0 - kBatch + t]), cross0, cross1);
    for (int i0 = c0; i0 < c1; i0 += kBatch) {
      double* now = xd + kLead + P + (i0 - c0);
      // The taps from before the previous batch, whose samples in the buffer
      // are still zeros (the chain of the previous batch need not be done).
      __m256d a[kBatch];
      DotProducts(rc, P4 - kBatch, now - P4, a);
      _mm256_storeu_pd(now - kBatch, lo);
      _mm256_storeu_pd(now - kLanes, hi);
      // e - (2^19 + the prediction) 2^-20, but for the products with the
      // new samples
      const __m128i* e = reinterpret_cast<const __m128i*>(x + i0);
      const __m256d p0 = _mm256_add_pd(
          _mm256_sub_pd(_mm256_sub_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(e)), half), LaneSums(a[0], a[1], a[2], a[3])),
          cross0);
      const __m256d p1 = _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(e + 1)), half),
                                                     LaneSums(a[4], a[5], a[6], a[7])),
                                       cross1);
      // each output in the low lane of its own (the others are not used)
      __m128d pre[kBatch];
      const __m128d quarters[4] = {_mm256_castpd256_pd128(p0), _mm256_extractf128_pd(p0, 1),
                                   _mm256_castpd256_pd128(p1), _mm256_extractf128_pd(p1, 1)};
      for (int q = 0; q < 4; ++q) {
        pre[2 * q] = quarters[q];
        pre[2 * q + 1] = _mm_unpackhi_pd(quarters[q], quarters[q]);
      }
      // The chain, each new sample into the later ones and into the next
      // batch's sums as soon as it is made.
      __m128d y[kBatch];
      cross0 = cross1 = _mm256_setzero_pd();
      for (int k = 0; k < kBatch; ++k) {
        __m128d v = pre[k];
        for (int t = 0; t < k; ++t) v = _mm_fnmadd_sd(recent[k - t], y[t], v);  // the newest sample last
        y[k] = _mm_round_sd(v, v, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
        cross.Subtract(k, _mm256_broadcastsd_pd(y[k]), cross0, cross1);
      }
      lo = _mm256_set_m128d(_mm_unpacklo_pd(y[2], y[3]), _mm_unpacklo_pd(y[0], y[1]));
      hi = _mm256_set_m128d(_mm_unpacklo_pd(y[6], y[7]), _mm_unpacklo_pd(y[4], y[5]));
      const __m256d out = _mm256_or_pd(_mm256_cmp_pd(_mm256_and_pd(lo, magnitude), limit, _CMP_NLT_UQ),
                                       _mm256_cmp_pd(_mm256_and_pd(hi, magnitude), limit, _CMP_NLT_UQ));
      if (_mm256_movemask_pd(out)) return i0;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + i0),
                          _mm256_set_m128i(_mm256_cvtpd_epi32(hi), _mm256_cvtpd_epi32(lo)));
    }
  }
  return whole;
}

}  // namespace

int SynthesizeLongDoubles(int32_t* x, int n, int P, const int32_t* cof) {
  if (!(IsaEnabled() & kIsaX86V3) || P < kBatch || P > kMaxPredictionOrder || n < kBatch) return 0;
  const uint32_t bound = SampleBound(cof, P);
  if (lpc_doubles::MaxMagnitude(x - P, P) >= bound) return 0;
  return SynthesizeBatches(x, n, P, cof, static_cast<double>(bound));
}

#else

int SynthesizeLongDoubles(int32_t*, int, int, const int32_t*) { return 0; }

#endif
