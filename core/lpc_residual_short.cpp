#include "core/lpc_residual_short.h"

#include "core/isa.h"
#include "core/parcor_table.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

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

__attribute__((target("avx2"))) inline __m256i Load(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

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

using ResidualKernel = int (*)(const int32_t*, int, const int32_t*, int32_t*);

constexpr ResidualKernel kFixedResidual[kShortResidualOrder] = {
    &ResidualFixed<1>, &ResidualFixed<2>, &ResidualFixed<3>, &ResidualFixed<4>,  &ResidualFixed<5>,  &ResidualFixed<6>,
    &ResidualFixed<7>, &ResidualFixed<8>, &ResidualFixed<9>, &ResidualFixed<10>, &ResidualFixed<11>, &ResidualFixed<12>,
};

}  // namespace

int ComputeResidualShortAvx2(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  if (!(IsaEnabled() & kIsaAvx2) || P < 1 || P > kShortResidualOrder) return 0;
  return kFixedResidual[P - 1](x, n, cof, e);
}

#else

int ComputeResidualShortAvx2(const int32_t*, int, int, const int32_t*, int32_t*) { return 0; }

#endif
