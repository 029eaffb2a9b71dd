#include "tools/rlslms_kernels_avx2.h"

#include "core/isa.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

#include "tools/rls_matrix.h"
#include "tools/rlslms_arith.h"
#include "tools/rlslms_params.h"

// VPMULDQ multiplies the even 32-bit lanes into 64 bits, so a vector of eight
// 32-bit values gives its even products directly and its odd products after
// a 64-bit shift right by 32: no widening, no shuffles.
//
// The matrix update divides by the forgetting-factor code in double
// precision, exactly: |x| < 2^62 is split as a * 2^32 + b, and a / lambda and
// ((a mod lambda) * 2^32 + b) / lambda are quotients of integers y < 2^48 by
// lambda < 2^16. (y + 1/2) * RN(1/lambda) lies within 2^-4 / lambda of
// (y + 1/2) / lambda, which is at least 1/(2 lambda) above the integer
// quotient and as far below the next one, so truncating it gives the quotient.
namespace {

#define AVX2 ORVANE_TARGET_AVX2

AVX2 inline __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
AVX2 inline int64_t Sum4(__m256i v) {
  const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_cvtsi128_si64(_mm_add_epi64(s, _mm_unpackhi_epi64(s, s)));
}
// Lane i of the result is the sum of the lanes of the i-th argument.
AVX2 inline __m256i LaneSums(__m256i a, __m256i b, __m256i c, __m256i d) {
  const __m256i ab = _mm256_add_epi64(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
  const __m256i cd = _mm256_add_epi64(_mm256_unpacklo_epi64(c, d), _mm256_unpackhi_epi64(c, d));
  return _mm256_add_epi64(_mm256_permute2x128_si256(ab, cd, 0x20), _mm256_permute2x128_si256(ab, cd, 0x31));
}
// Lanes below `count` (0..4) set.
AVX2 inline __m256i LaneMask(int count) {
  return _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), _mm256_setr_epi64x(0, 1, 2, 3));
}
AVX2 inline __m256i Abs64x4(__m256i v) {
  const __m256i sign = _mm256_cmpgt_epi64(_mm256_setzero_si256(), v);
  return _mm256_sub_epi64(_mm256_xor_si256(v, sign), sign);
}

AVX2 int64_t DotAvx2(const int32_t* a, const int32_t* b, int n) {
  __m256i even = _mm256_setzero_si256(), odd = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i x = Load(a + i), y = Load(b + i);
    even = _mm256_add_epi64(even, _mm256_mul_epi32(x, y));
    odd = _mm256_add_epi64(odd, _mm256_mul_epi32(_mm256_srli_epi64(x, 32), _mm256_srli_epi64(y, 32)));
  }
  uint64_t s = static_cast<uint64_t>(Sum4(_mm256_add_epi64(even, odd)));
  for (; i < n; ++i) s += static_cast<uint64_t>(static_cast<int64_t>(a[i]) * b[i]);
  return static_cast<int64_t>(s);
}

AVX2 void LmsWeightsAvx2(int32_t* w, const int32_t* h, int n, int64_t g) {
  int i = 0;
  if (g == static_cast<int32_t>(g)) {
    // Bits 16..47 of h * g + 2^15: from the even products shifted down into
    // the low halves, from the odd ones shifted up into the high halves.
    const __m256i gv = _mm256_set1_epi64x(g), round = _mm256_set1_epi64x(0x8000);
    for (; i + 8 <= n; i += 8) {
      const __m256i x = Load(h + i);
      const __m256i pe = _mm256_add_epi64(_mm256_mul_epi32(x, gv), round);
      const __m256i po = _mm256_add_epi64(_mm256_mul_epi32(_mm256_srli_epi64(x, 32), gv), round);
      const __m256i d = _mm256_blend_epi32(_mm256_srli_epi64(pe, 16), _mm256_slli_epi64(po, 16), 0xAA);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + i), _mm256_add_epi32(Load(w + i), d));
    }
  }
  RlsLmsPortableKernels().lmsWeights(w + i, h + i, n - i, g);
}

AVX2 int GainVectorAvx2(const int64_t* P, int n, const int32_t* h, int64_t* v) {
  __m256i m = _mm256_setzero_si256();
  for (int r = 0; r < n; ++r) {
    const int64_t* row = P + r * n;
    for (int c = 0; c <= r; c += 4) {
      const __m256i x = _mm256_and_si256(Abs64x4(Load(row + c)), LaneMask(r + 1 - c));
      m = _mm256_or_si256(m, x);
    }
  }
  const __m128i m2 = _mm_or_si128(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
  const uint64_t mask = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_or_si128(m2, _mm_unpackhi_epi64(m2, m2))));
  const int d = 63 - BitLength64(mask);

  // h in 64-bit lanes, zero beyond n, so that a row may be read in whole
  // vectors: the entries past its end (still inside the room) count 0.
  alignas(32) int64_t h64[kRlsMaxOrder + 4];
  for (int c = 0; c < n; ++c) h64[c] = h[c];
  for (int c = n; c < n + 4; ++c) h64[c] = 0;
  const __m128i shift = _mm_cvtsi32_si128(d);
  const __m256i round = _mm256_set1_epi64x(int64_t{1} << 31);
  auto rowSum = [&](int r) AVX2 {
    const int64_t* row = P + r * n;
    __m256i acc = _mm256_setzero_si256();
    for (int c = 0; c < n; c += 4) {
      const __m256i z = _mm256_add_epi64(_mm256_sll_epi64(Load(row + c), shift), round);
      acc = _mm256_add_epi64(acc, _mm256_mul_epi32(_mm256_srli_epi64(z, 32), Load(h64 + c)));
    }
    return acc;
  };
  int r = 0;
  for (; r + 4 <= n; r += 4)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + r), LaneSums(rowSum(r), rowSum(r + 1), rowSum(r + 2), rowSum(r + 3)));
  for (; r < n; ++r) v[r] = Sum4(rowSum(r));
  return d;
}

// Exact integer quotient of an integer 0 <= x < 2^48 (as a double) by lambda.
AVX2 inline __m256d Quotient(__m256d x, __m256d inverse) {
  const __m256d y = _mm256_mul_pd(_mm256_add_pd(x, _mm256_set1_pd(0.5)), inverse);
  return _mm256_round_pd(y, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// 0 <= v < 2^52 between int64 lanes and doubles, through the bits of 2^52 + v.
AVX2 inline __m256d ToDouble(__m256i v) {
  const __m256i magic = _mm256_set1_epi64x(0x4330000000000000);
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(v, magic)), _mm256_castsi256_pd(magic));
}
AVX2 inline __m256i ToInt(__m256d v) {
  const __m256d magic = _mm256_castsi256_pd(_mm256_set1_epi64x(0x4330000000000000));
  return _mm256_xor_si256(_mm256_castpd_si256(_mm256_add_pd(v, magic)), _mm256_castpd_si256(magic));
}

// x + x / lambda (truncated) for |x| < 2^62 and 2 <= lambda < 2^16.
AVX2 inline __m256i Scale(__m256i x, __m256d lambda, __m256d inverse) {
  const __m256i sign = _mm256_cmpgt_epi64(_mm256_setzero_si256(), x);
  const __m256i u = _mm256_sub_epi64(_mm256_xor_si256(x, sign), sign);
  const __m256d a = ToDouble(_mm256_srli_epi64(u, 32));
  const __m256d b = ToDouble(_mm256_and_si256(u, _mm256_set1_epi64x(0xFFFFFFFF)));
  const __m256d qa = Quotient(a, inverse);
  const __m256d rem = _mm256_sub_pd(a, _mm256_mul_pd(qa, lambda));  // all exact
  const __m256d rest = _mm256_add_pd(_mm256_mul_pd(rem, _mm256_set1_pd(4294967296.0)), b);
  const __m256i q = _mm256_add_epi64(_mm256_slli_epi64(ToInt(qa), 32), ToInt(Quotient(rest, inverse)));
  return _mm256_add_epi64(x, _mm256_sub_epi64(_mm256_xor_si256(q, sign), sign));
}

template <bool kLeft>
AVX2 void MatrixRowsAvx2(int64_t* P, int n, const int32_t* k, const int32_t* kappa, int count, double lambda) {
  const __m256i high = _mm256_set1_epi64x((int64_t{1} << 62) - 2);  // x > high: x >= 2^62 - 1
  const __m256i low = _mm256_set1_epi64x(-(int64_t{1} << 62) + 1);  // x < low: x <= -2^62
  const __m128i cnt = _mm_cvtsi32_si128(count);
  const __m256d lv = _mm256_set1_pd(lambda), inverse = _mm256_set1_pd(1.0 / lambda);
  alignas(32) int64_t x[kRlsMaxOrder + 4];
  for (int r = 0; r < n; ++r) {
    int64_t* row = P + r * n;
    const __m256i kr = _mm256_set1_epi64x(kappa[r]);
    __m256i outside = _mm256_setzero_si256();
    for (int c = 0; c <= r; c += 4) {
      const __m256i kc = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + c)));
      __m256i t = _mm256_mul_epi32(kc, kr);
      if (kLeft) {
        t = _mm256_sll_epi64(t, cnt);
      } else {
        const __m256i s = _mm256_cmpgt_epi64(_mm256_setzero_si256(), t);
        t = _mm256_xor_si256(_mm256_srl_epi64(_mm256_xor_si256(t, s), cnt), s);
      }
      const __m256i v = _mm256_sub_epi64(Load(row + c), t);
      const __m256i bad = _mm256_or_si256(_mm256_cmpgt_epi64(v, high), _mm256_cmpgt_epi64(low, v));
      outside = _mm256_or_si256(outside, _mm256_and_si256(bad, LaneMask(r + 1 - c)));
      _mm256_store_si256(reinterpret_cast<__m256i*>(x + c), v);
    }
    if (!_mm256_testz_si256(outside, outside)) {
      RlsResetMatrix(P, n);  // the rest of the row is skipped
      continue;
    }
    for (int c = 0; c <= r; c += 4) {
      const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(x + c));
      _mm256_maskstore_epi64(reinterpret_cast<long long*>(row + c), LaneMask(r + 1 - c), Scale(v, lv, inverse));
    }
  }
}

AVX2 void MatrixUpdateAvx2(int64_t* P, int n, const int32_t* k, const int32_t* kappa, int shift,
                           const RlsLambda& lambda) {
  // The k and kappa of the stage have at most 30 entries; reading whole
  // vectors needs them padded.
  alignas(16) int32_t kp[kRlsMaxOrder + 4];
  for (int c = 0; c < n; ++c) kp[c] = k[c];
  for (int c = n; c < n + 4; ++c) kp[c] = 0;
  if (lambda.lambda < 2 || shift >= 64 || shift <= -64) {
    RlsLmsPortableKernels().matrixUpdate(P, n, k, kappa, shift, lambda);
    return;
  }
  if (shift >= 0)
    MatrixRowsAvx2<true>(P, n, kp, kappa, shift, lambda.lambda);
  else
    MatrixRowsAvx2<false>(P, n, kp, kappa, -shift, lambda.lambda);
  for (int r = 1; r < n; ++r) {
    const int64_t* row = P + r * n;
    for (int c = 0; c < r; ++c) P[c * n + r] = row[c];
  }
}

#undef AVX2

}  // namespace

const RlsLmsKernels* RlsLmsAvx2Kernels() {
  static const bool available = (IsaDetected() & kIsaAvx2) != 0;
  static const RlsLmsKernels k = {&DotAvx2, &LmsWeightsAvx2, &GainVectorAvx2, &MatrixUpdateAvx2};
  return available ? &k : nullptr;
}

#else

const RlsLmsKernels* RlsLmsAvx2Kernels() { return nullptr; }

#endif
