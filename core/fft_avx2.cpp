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
// Stages 2 and 4 at once over the groups of four entries e0..e3: stage 2
// makes e0 + e1, e0 - e1, e2 + e3, e2 - e3 (its twiddle is 1: no product),
// stage 4 the butterflies of (e0 + e1, e2 + e3) with w4[0] and of
// (e0 - e1, e2 - e3) with w4[1], as the plain stages do them.
__attribute__((target("avx2"))) void FirstStages(double* z, int h, const double* w4, double sign) {
  const __m256d s = _mm256_set1_pd(sign);
  const __m256d v = _mm256_loadu_pd(w4);
  const __m256d wr = _mm256_movedup_pd(v), wi = _mm256_mul_pd(s, _mm256_permute_pd(v, 0xF));
  for (int base = 0; base < h; base += 4) {
    double* p = z + 2 * base;
    const __m256d v01 = _mm256_loadu_pd(p), v23 = _mm256_loadu_pd(p + 4);
    const __m256d lo = _mm256_permute2f128_pd(v01, v23, 0x20), hi = _mm256_permute2f128_pd(v01, v23, 0x31);
    const __m256d sum = _mm256_add_pd(lo, hi), dif = _mm256_sub_pd(lo, hi);  // (e0+e1, e2+e3), (e0-e1, e2-e3)
    const __m256d a = _mm256_permute2f128_pd(sum, dif, 0x20), b = _mm256_permute2f128_pd(sum, dif, 0x31);
    const __m256d t = Times(b, wr, wi);
    _mm256_storeu_pd(p, _mm256_add_pd(a, t));
    _mm256_storeu_pd(p + 4, _mm256_sub_pd(a, t));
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

template <class Pos>
__attribute__((target("avx2"), always_inline)) inline int PowerPairs(const double* a, double* b, const double* w,
                                                                      int h, Pos&& pos) {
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
    for (int l = 0; l < 4; ++l) at[l] = pos(k + l);
    Scatter(b, at, _mm256_sub_pd(er2, oi2), _mm256_add_pd(ei2, orr2));
    for (int l = 0; l < 4; ++l) at[l] = pos(h - k - l);
    Scatter(b, at, _mm256_add_pd(er2, oi2), _mm256_add_pd(_mm256_xor_pd(ei2, sign), orr2));
  }
  return k;
}

__attribute__((target("avx2"))) int PowerPairs2(const double* a, double* b, const double* w,
                                                    const uint32_t* rev, int shift, int h) {
  if (!rev) return PowerPairs(a, b, w, h, [](int k) { return static_cast<uint32_t>(k); });
  return PowerPairs(a, b, w, h, [&](int k) { return rev[k] >> shift; });
}

// The radix-3 butterfly of core/fft_passes.cpp, two entries at a time: x0 = a + s,
// x1 = (u_re + s3 d_im, u_im - s3 d_re), x2 = (u_re - s3 d_im, u_im + s3 d_re).
__attribute__((target("avx2"), always_inline)) inline void Butterfly3(__m256d a, __m256d b, __m256d c, __m256d s3,
                                                                       __m256d* x0, __m256d* x1, __m256d* x2) {
  const __m256d sum = _mm256_add_pd(b, c), d = _mm256_sub_pd(b, c);
  const __m256d u = _mm256_sub_pd(a, _mm256_mul_pd(_mm256_set1_pd(0.5), sum));
  const __m256d t = _mm256_mul_pd(s3, _mm256_permute_pd(d, 0x5));  // (s3 d_im, s3 d_re)
  *x0 = _mm256_add_pd(a, sum);
  *x1 = _mm256_addsub_pd(u, _mm256_xor_pd(t, _mm256_set1_pd(-0.0)));
  *x2 = _mm256_addsub_pd(u, t);
}

// b times the twiddles at w (two pairs), the imaginary parts times sign.
__attribute__((target("avx2"), always_inline)) inline __m256d TimesAt(__m256d b, const double* w, __m256d sign) {
  const __m256d v = _mm256_loadu_pd(w);
  return Times(b, _mm256_movedup_pd(v), _mm256_mul_pd(sign, _mm256_permute_pd(v, 0xF)));
}

__attribute__((target("avx2"))) int Radix3Forward(double* z, int q, const double* w) {
  const __m256d one = _mm256_set1_pd(1.0), s3 = _mm256_set1_pd(0.86602540378443864676);
  double* z1 = z + 2 * q;
  double* z2 = z + 4 * q;
  const double* v = w + 2 * q;
  int k = 0;
  for (; k + 2 <= q; k += 2) {
    const __m256d b = TimesAt(_mm256_loadu_pd(z1 + 2 * k), w + 2 * k, one);
    const __m256d c = TimesAt(_mm256_loadu_pd(z2 + 2 * k), v + 2 * k, one);
    __m256d x0, x1, x2;
    Butterfly3(_mm256_loadu_pd(z + 2 * k), b, c, s3, &x0, &x1, &x2);
    _mm256_storeu_pd(z + 2 * k, x0);
    _mm256_storeu_pd(z1 + 2 * k, x1);
    _mm256_storeu_pd(z2 + 2 * k, x2);
  }
  return k;
}

__attribute__((target("avx2"), always_inline)) inline void Store2(double* out, uint32_t p0, uint32_t p1, __m256d x) {
  _mm_storeu_pd(out + 2 * p0, _mm256_castpd256_pd128(x));
  _mm_storeu_pd(out + 2 * p1, _mm256_extractf128_pd(x, 1));
}

__attribute__((target("avx2"))) int Radix3Inverse(const double* z, double* out, int q, const double* w,
                                                      const uint32_t* rev, int shift) {
  const __m256d minus = _mm256_set1_pd(-1.0), s3 = _mm256_set1_pd(-0.86602540378443864676);
  const double* v = w + 2 * q;
  int k = 0;
  for (; k + 2 <= q; k += 2) {
    __m256d x0, x1, x2;
    Butterfly3(_mm256_loadu_pd(z + 2 * k), _mm256_loadu_pd(z + 2 * (q + k)), _mm256_loadu_pd(z + 2 * (2 * q + k)), s3,
               &x0, &x1, &x2);
    const uint32_t p0 = rev[k] >> shift, p1 = rev[k + 1] >> shift;
    Store2(out, p0, p1, x0);
    Store2(out + 2 * q, p0, p1, TimesAt(x1, w + 2 * k, minus));
    Store2(out + 4 * q, p0, p1, TimesAt(x2, v + 2 * k, minus));
  }
  return k;
}
}  // namespace

void FftStagePairAvx2(double* z, int h, int len, const double* w1, const double* w2, double sign) {
  StagePair(z, h, len, w1, w2, sign);
}

void FftFirstStagesAvx2(double* z, int h, const double* w4, double sign) { FirstStages(z, h, w4, sign); }

int FftPowerPairsAvx2(const double* a, double* b, const double* w, const uint32_t* reversed, int shift, int h) {
  if (!(IsaEnabled() & kIsaAvx2)) return 1;
  return PowerPairs2(a, b, w, reversed, shift, h);
}

int FftRadix3ForwardAvx2(double* z, int q, const double* w) {
  if (!(IsaEnabled() & kIsaAvx2)) return 0;
  return Radix3Forward(z, q, w);
}

int FftRadix3InverseAvx2(const double* z, double* out, int q, const double* w, const uint32_t* reversed, int shift) {
  if (!(IsaEnabled() & kIsaAvx2)) return 0;
  return Radix3Inverse(z, out, q, w, reversed, shift);
}

#else

void FftStagePairAvx2(double*, int, int, const double*, const double*, double) {}
void FftFirstStagesAvx2(double*, int, const double*, double) {}
int FftPowerPairsAvx2(const double*, double*, const double*, const uint32_t*, int, int) { return 1; }
int FftRadix3ForwardAvx2(double*, int, const double*) { return 0; }
int FftRadix3InverseAvx2(const double*, double*, int, const double*, const uint32_t*, int) { return 0; }

#endif
