#include "core/fft_avx2.h"

#include "core/isa.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

// The stage pairs take two values of t at a time, complex values interleaved
// as they lie: the product b w is formed as (b_re w_re - b_im w_im,
// b_im w_re + b_re w_im) by one multiply of b by the real parts, one of b
// with its parts swapped by the imaginary parts, and an add-subtract: the
// operations of the plain butterfly. The pairs of the power spectrum take
// four values of k at a time with the real and imaginary parts apart, lane
// by lane the operations of the portable loop.
namespace {

__attribute__((target("avx2"), always_inline)) inline __m256d Times(__m256d b, __m256d wr, __m256d wi) {
  return _mm256_addsub_pd(_mm256_mul_pd(b, wr), _mm256_mul_pd(_mm256_permute_pd(b, 0x5), wi));
}

__attribute__((target("avx2"))) void StagePair(double* z, int h, int len, const double* w1, const double* w2,
                                                   double sign) {
  const int half = len / 2;
  const __m256d s = _mm256_set1_pd(sign);
  for (int base = 0; base < h; base += 2 * len) {
    double* p0 = z + 2 * base;
    double* p1 = p0 + 2 * half;
    double* p2 = p0 + 2 * len;
    double* p3 = p2 + 2 * half;
    for (int t = 0; t < half; t += 2) {
      __m256d a0 = _mm256_loadu_pd(p0 + 2 * t), a1 = _mm256_loadu_pd(p1 + 2 * t);
      __m256d a2 = _mm256_loadu_pd(p2 + 2 * t), a3 = _mm256_loadu_pd(p3 + 2 * t);
      const __m256d v1 = _mm256_loadu_pd(w1 + 2 * t);
      const __m256d r1 = _mm256_movedup_pd(v1), i1 = _mm256_mul_pd(s, _mm256_permute_pd(v1, 0xF));
      const __m256d b1 = Times(a1, r1, i1), b3 = Times(a3, r1, i1);
      a1 = _mm256_sub_pd(a0, b1);
      a0 = _mm256_add_pd(a0, b1);
      a3 = _mm256_sub_pd(a2, b3);
      a2 = _mm256_add_pd(a2, b3);
      const __m256d v2 = _mm256_loadu_pd(w2 + 2 * t), v3 = _mm256_loadu_pd(w2 + 2 * (t + half));
      const __m256d b2 = Times(a2, _mm256_movedup_pd(v2), _mm256_mul_pd(s, _mm256_permute_pd(v2, 0xF)));
      const __m256d b4 = Times(a3, _mm256_movedup_pd(v3), _mm256_mul_pd(s, _mm256_permute_pd(v3, 0xF)));
      _mm256_storeu_pd(p2 + 2 * t, _mm256_sub_pd(a0, b2));
      _mm256_storeu_pd(p0 + 2 * t, _mm256_add_pd(a0, b2));
      _mm256_storeu_pd(p3 + 2 * t, _mm256_sub_pd(a1, b4));
      _mm256_storeu_pd(p1 + 2 * t, _mm256_add_pd(a1, b4));
    }
  }
}
__attribute__((target("avx2"), always_inline)) inline void Deinterleave(const double* p, __m256d* re, __m256d* im,
                                                                       int order) {
  const __m256d v0 = _mm256_loadu_pd(p), v1 = _mm256_loadu_pd(p + 4);
  // unpacking gives the entries in the order 0, 2, 1, 3 of the two loads
  const __m256d lo = _mm256_unpacklo_pd(v0, v1), hi = _mm256_unpackhi_pd(v0, v1);
  if (order == 0) {
    *re = _mm256_permute4x64_pd(lo, 0xD8);
    *im = _mm256_permute4x64_pd(hi, 0xD8);
  } else {  // reversed: lane l from entry 3 - l
    *re = _mm256_permute4x64_pd(lo, 0x27);
    *im = _mm256_permute4x64_pd(hi, 0x27);
  }
}

__attribute__((target("avx2"), always_inline)) inline void Scatter(double* b, const uint32_t* at, __m256d re,
                                                                  __m256d im) {
  const __m256d lo = _mm256_unpacklo_pd(re, im), hi = _mm256_unpackhi_pd(re, im);
  _mm_storeu_pd(b + 2 * at[0], _mm256_castpd256_pd128(lo));
  _mm_storeu_pd(b + 2 * at[1], _mm256_castpd256_pd128(hi));
  _mm_storeu_pd(b + 2 * at[2], _mm256_extractf128_pd(lo, 1));
  _mm_storeu_pd(b + 2 * at[3], _mm256_extractf128_pd(hi, 1));
}

__attribute__((target("avx2"))) int PowerPairs(const double* a, double* b, const double* w, const uint32_t* rev,
                                                   int shift, int h) {
  const __m256d half = _mm256_set1_pd(0.5), minusHalf = _mm256_set1_pd(-0.5);
  const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  int k = 1;
  for (; k + 3 < h / 2; k += 4) {
    __m256d zr, zi, yr, yi, wr, wi;
    Deinterleave(a + 2 * k, &zr, &zi, 0);
    Deinterleave(a + 2 * (h - k - 3), &yr, &yi, 1);
    Deinterleave(w + 2 * k, &wr, &wi, 0);
    // Split
    const __m256d er = _mm256_mul_pd(half, _mm256_add_pd(zr, yr)), ei = _mm256_mul_pd(half, _mm256_sub_pd(zi, yi));
    const __m256d orr = _mm256_mul_pd(half, _mm256_add_pd(zi, yi));
    const __m256d oi = _mm256_mul_pd(minusHalf, _mm256_sub_pd(zr, yr));
    const __m256d tr = _mm256_sub_pd(_mm256_mul_pd(wr, orr), _mm256_mul_pd(wi, oi));
    const __m256d ti = _mm256_add_pd(_mm256_mul_pd(wr, oi), _mm256_mul_pd(wi, orr));
    const __m256d xkr = _mm256_add_pd(er, tr), xki = _mm256_add_pd(ei, ti);
    const __m256d xqr = _mm256_sub_pd(er, tr), xqi = _mm256_xor_pd(_mm256_sub_pd(ei, ti), sign);
    // Power
    const __m256d pk = _mm256_add_pd(_mm256_mul_pd(xkr, xkr), _mm256_mul_pd(xki, xki));
    const __m256d pq = _mm256_add_pd(_mm256_mul_pd(xqr, xqr), _mm256_mul_pd(xqi, xqi));
    // Unsplit of (pk, 0) and (pq, 0) with 1 / W^k = (wr, -wi)
    const __m256d ui = _mm256_xor_pd(wi, sign);
    const __m256d er2 = _mm256_mul_pd(half, _mm256_add_pd(pk, pq)), ei2 = _mm256_mul_pd(half, _mm256_sub_pd(zero, zero));
    const __m256d dr = _mm256_mul_pd(half, _mm256_sub_pd(pk, pq)), di = _mm256_mul_pd(half, _mm256_add_pd(zero, zero));
    const __m256d orr2 = _mm256_sub_pd(_mm256_mul_pd(dr, wr), _mm256_mul_pd(di, ui));
    const __m256d oi2 = _mm256_add_pd(_mm256_mul_pd(dr, ui), _mm256_mul_pd(di, wr));
    uint32_t at[4];
    for (int l = 0; l < 4; ++l) at[l] = rev[k + l] >> shift;
    Scatter(b, at, _mm256_sub_pd(er2, oi2), _mm256_add_pd(ei2, orr2));
    for (int l = 0; l < 4; ++l) at[l] = rev[h - k - l] >> shift;
    Scatter(b, at, _mm256_add_pd(er2, oi2), _mm256_add_pd(_mm256_xor_pd(ei2, sign), orr2));
  }
  return k;
}
}  // namespace

void FftStagePairAvx2(double* z, int h, int len, const double* w1, const double* w2, double sign) {
  StagePair(z, h, len, w1, w2, sign);
}

int FftPowerPairsAvx2(const double* a, double* b, const double* w, const uint32_t* reversed, int shift, int h) {
  if (!(IsaEnabled() & kIsaAvx2)) return 1;
  return PowerPairs(a, b, w, reversed, shift, h);
}

#else

void FftStagePairAvx2(double*, int, int, const double*, const double*, double) {}
int FftPowerPairsAvx2(const double*, double*, const double*, const uint32_t*, int, int) { return 1; }

#endif
