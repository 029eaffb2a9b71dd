#include "core/lpc_residual_short.h"

#include "core/isa.h"
#include "core/parcor_table.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

#include "core/avx2_load.h"
#include "core/lpc_doubles.h"

// Eight outputs at a time, each tap across the eight: the inputs of tap j
// for the outputs i0 .. i0+7 are the eight samples from x + i0 - j, whose
// even 32-bit lanes VPMULDQ multiplies into 64-bit products for the even
// outputs. The odd outputs take tap j from the samples one further on, the
// even lanes of the load at x + i0 - j + 1 (which tap j - 1 uses for the
// even outputs), so P + 1 loads serve all 2 P multiplies. The sums are the
// prediction's modulo 2^64, whatever their order.
namespace {

constexpr int kQ = kCoefPrecision;
constexpr int kBatch = 8;

using avx2::Load;

template <int P>
__attribute__((target("avx2"))) int ResidualFixed(const int32_t* x, int n, const int32_t* cof, int32_t* e) {
  __m256i c[P];
  for (int j = 0; j < P; ++j) c[j] = _mm256_set1_epi32(cof[j]);
  const __m256i round = _mm256_set1_epi64x(int64_t{1} << (kQ - 1));
  const int whole = n & ~(kBatch - 1);
  for (int i0 = 0; i0 < whole; i0 += kBatch) {
    const __m256i now = Load(x + i0);
    __m256i even = round, odd = round, later = now;
    for (int j = 1; j <= P; ++j) {
      const __m256i in = Load(x + i0 - j);
      even = _mm256_add_epi64(even, _mm256_mul_epi32(in, c[j - 1]));
      odd = _mm256_add_epi64(odd, _mm256_mul_epi32(later, c[j - 1]));
      later = in;
    }
    // bits 20..51 of each sum: those of the even outputs shifted down into
    // the low halves, those of the odd ones up into the high halves
    const __m256i q = _mm256_blend_epi32(_mm256_srli_epi64(even, kQ), _mm256_slli_epi64(odd, 32 - kQ), 0xAA);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(e + i0), _mm256_add_epi32(now, q));
  }
  return whole;
}

// Where the samples are narrow enough, the same sums in doubles, exactly
// (core/lpc_doubles.h): four products per instruction and two such
// instructions per cycle, against one 64-bit multiply of four per cycle.
constexpr int kChunk = 1024;  // outputs per pass of the conversion to doubles

template <int P>
ORVANE_TARGET_X86V3 int ResidualDoubles(const int32_t* x, int n, const int32_t* cof, int32_t* e) {
  __m256d c[P];
  for (int j = 0; j < P; ++j) c[j] = _mm256_set1_pd(cof[j]);
  const __m256d round = _mm256_set1_pd(static_cast<double>(1 << (kQ - 1)));
  const __m256d scale = _mm256_set1_pd(1.0 / (1 << kQ));
  alignas(32) double xd[P + kChunk];
  const int whole = n & ~(kBatch - 1);
  for (int c0 = 0; c0 < whole; c0 += kChunk) {
    const int c1 = whole - c0 < kChunk ? whole : c0 + kChunk;
    // xd[P + k] = x[c0 + k] for k = -P .. c1 - c0 - 1
    const int32_t* src = x + c0 - P;
    lpc_doubles::ToDoubles(src, c1 - c0 + P, xd);
    for (int i0 = c0; i0 < c1; i0 += kBatch) {
      const double* now = xd + P + (i0 - c0);
      __m256d lo = round, hi = round;
      for (int j = 1; j <= P; ++j) {
        lo = _mm256_fmadd_pd(_mm256_loadu_pd(now - j), c[j - 1], lo);
        hi = _mm256_fmadd_pd(_mm256_loadu_pd(now - j + 4), c[j - 1], hi);
      }
      const __m128i qlo = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_mul_pd(lo, scale)));
      const __m128i qhi = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_mul_pd(hi, scale)));
      const __m256i q = _mm256_inserti128_si256(_mm256_castsi128_si256(qlo), qhi, 1);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(e + i0), _mm256_add_epi32(Load(x + i0), q));
    }
  }
  return whole;
}

using ResidualKernel = int (*)(const int32_t*, int, const int32_t*, int32_t*);

constexpr ResidualKernel kFixedResidual[kShortResidualOrder] = {
    &ResidualFixed<1>, &ResidualFixed<2>, &ResidualFixed<3>, &ResidualFixed<4>,  &ResidualFixed<5>,  &ResidualFixed<6>,
    &ResidualFixed<7>, &ResidualFixed<8>, &ResidualFixed<9>, &ResidualFixed<10>, &ResidualFixed<11>, &ResidualFixed<12>,
};

constexpr ResidualKernel kDoubleResidual[kShortResidualOrder] = {
    &ResidualDoubles<1>,  &ResidualDoubles<2>,  &ResidualDoubles<3>,  &ResidualDoubles<4>,
    &ResidualDoubles<5>,  &ResidualDoubles<6>,  &ResidualDoubles<7>,  &ResidualDoubles<8>,
    &ResidualDoubles<9>,  &ResidualDoubles<10>, &ResidualDoubles<11>, &ResidualDoubles<12>,
};

}  // namespace

int ComputeResidualShortAvx2(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  if (P < 1 || P > kShortResidualOrder) return 0;
  const unsigned isa = IsaEnabled();
  if ((isa & kIsaX86V3) && n >= kBatch && lpc_doubles::ExactInDoubles(x, n, P, cof)) return kDoubleResidual[P - 1](x, n, cof, e);
  return (isa & kIsaAvx2) ? kFixedResidual[P - 1](x, n, cof, e) : 0;
}

#else

int ComputeResidualShortAvx2(const int32_t*, int, int, const int32_t*, int32_t*) { return 0; }

#endif
