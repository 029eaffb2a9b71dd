#include "core/lpc_residual_long.h"

#include "core/format_limits.h"
#include "core/isa.h"
#include "core/lpc_residual_short.h"
#include "core/parcor_table.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

#include <utility>

#include "core/lpc_doubles.h"

// Lanes are outputs: a batch of kGroups vectors of four consecutive outputs,
// one accumulator each (enough independent chains to keep both multiply-add
// units busy through their latency). The taps are walked in their four
// residue classes modulo 4, each from its highest tap down by 4. Going from
// tap t to tap t - 4 moves every group's inputs four samples on, onto the
// inputs the next group had at tap t, so one new load and one broadcast
// coefficient serve a whole step of kGroups multiply-adds. The inputs of the
// last kHeld groups stay in registers from step to step (rotating among
// kHeld registers); the first groups reload theirs, there being registers
// for no more. The coefficients are padded with zeros to a multiple of 4
// taps, the history before the oldest sample with zeros to match. Orders up
// to kDirectOrders filter x so (ResidualDirect); the longer ones filter its
// two phases with three filters of half the order (ResidualPairs), three
// multiply-adds for every four.
namespace {

constexpr int kQ = kCoefPrecision;
constexpr int kGroups = 8;                               // vectors of four outputs per batch
constexpr int kHeld = 4;                                 // groups whose inputs stay in registers
constexpr int kBatch = 4 * kGroups;                      // outputs per batch
constexpr int kChunk = (1024 / kBatch) * kBatch;         // outputs per pass of the conversion to doubles
constexpr int kDirectOrders = 96;                        // orders filtered directly, the longer ones by phases
constexpr int kDirectTaps = (kDirectOrders + 3) & ~3;    // most taps of the direct filter, padded
constexpr int kPad = kBatch + 8;                         // zeros after a chunk: the last batch reads past n

// One step at tap t: every group's inputs reloaded.
__attribute__((target("avx2,fma"), always_inline)) inline void LoadedStep(const double* now, const double* cd,
                                                                          int t, __m256d* acc) {
  const __m256d c = _mm256_broadcast_sd(cd + t - 1);
#pragma GCC unroll 16
  for (int g = 0; g < kGroups; ++g) acc[g] = _mm256_fmadd_pd(c, _mm256_loadu_pd(now + 4 * g - t), acc[g]);
}

// Step K of a round of kHeld steps from tap j: tap t = j - 4 K. Group
// kGroups - kHeld + h has its inputs in v[(h + K) % kHeld]; the register of
// the group that moves out of the held ones receives the inputs of the last
// group at the next tap.
template <int K>
__attribute__((target("avx2,fma"), always_inline)) inline void HeldStep(const double* now, const double* cd, int j,
                                                                        __m256d* acc, __m256d* v) {
  constexpr int kFirst = kGroups - kHeld;
  const int t = j - 4 * K;
  const __m256d c = _mm256_broadcast_sd(cd + t - 1);
#pragma GCC unroll 16
  for (int g = 0; g < kFirst; ++g) acc[g] = _mm256_fmadd_pd(c, _mm256_loadu_pd(now + 4 * g - t), acc[g]);
#pragma GCC unroll 16
  for (int h = 0; h < kHeld; ++h) acc[kFirst + h] = _mm256_fmadd_pd(c, v[(h + K) % kHeld], acc[kFirst + h]);
  v[K % kHeld] = _mm256_loadu_pd(now + 4 * (kGroups - 1) - (t - 4));
}

template <int... K>
__attribute__((target("avx2,fma"), always_inline)) inline void HeldRound(std::integer_sequence<int, K...>,
                                                                         const double* now, const double* cd, int j,
                                                                         __m256d* acc, __m256d* v) {
  (HeldStep<K>(now, cd, j, acc, v), ...);
}

// The kBatch sums at now (xd + history) over the taps 1 .. taps (a multiple of 4).
// (__m256d may alias anything: the sums are kept in a local array, which
// stays in registers, and returned as a whole.)
struct Sums {
  __m256d v[kGroups];
};

ORVANE_TARGET_X86V3 inline Sums BatchSums(const double* now, const double* cd, int taps) {
  __m256d acc[kGroups];
  for (auto& a : acc) a = _mm256_setzero_pd();
  const int steps = taps / 4;  // per residue class
  for (int r = 0; r < 4; ++r) {
    int j = taps - r;  // the class's highest tap
    int s = 0;
    for (; s < steps % kHeld; ++s, j -= 4) LoadedStep(now, cd, j, acc);
    __m256d v[kHeld];
#pragma GCC unroll 16
    for (int h = 0; h < kHeld; ++h) v[h] = _mm256_loadu_pd(now + 4 * (kGroups - kHeld + h) - j);
    for (; s < steps; s += kHeld, j -= 4 * kHeld)
      HeldRound(std::make_integer_sequence<int, kHeld>(), now, cd, j, acc, v);
  }
  Sums sums;
  for (int g = 0; g < kGroups; ++g) sums.v[g] = acc[g];
  return sums;
}

// The orders up to kDirectOrders: the taps on x itself, a chunk of it in
// doubles at a time after the history of P samples.
ORVANE_TARGET_X86V3 int ResidualDirect(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  const int taps = (P + 3) & ~3;
  const int lead = taps - P;  // zeros before the oldest sample
  alignas(32) double cd[kDirectTaps];
  for (int j = 0; j < taps; ++j) cd[j] = j < P ? cof[j] : 0.0;
  alignas(32) double xd[kDirectTaps + kChunk + kPad];
  for (int k = 0; k < lead; ++k) xd[k] = 0.0;
  const __m256d round = _mm256_set1_pd(static_cast<double>(1 << (kQ - 1)));
  const __m256d scale = _mm256_set1_pd(1.0 / (1 << kQ));
  for (int c0 = 0; c0 < n; c0 += kChunk) {
    const int m = n - c0 < kChunk ? n - c0 : kChunk;
    // xd[taps + k] = x[c0 + k] for k = -P .. m - 1, zeros after
    lpc_doubles::ToDoubles(x + c0 - P, m + P, xd + lead);
    for (int k = taps + m; k < taps + m + kPad; ++k) xd[k] = 0.0;
    for (int b = 0; b < m; b += kBatch) {
      const double* now = xd + taps + b;
      const Sums sums = BatchSums(now, cd, taps);
      // floor(2^-20 sum) is the shift; plus the sample, below 2^31
      // (the last batch of a block through a buffer, for its outputs up to n)
      int32_t part[kBatch];
      const bool whole = m - b >= kBatch;
      int32_t* out = whole ? e + c0 + b : part;
#pragma GCC unroll 16
      for (int g = 0; g < kGroups; ++g) {
        const __m256d shifted = _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(sums.v[g], round), scale));
        const __m256d q = _mm256_add_pd(shifted, _mm256_loadu_pd(now + 4 * g));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * g), _mm256_cvttpd_epi32(q));
      }
      if (!whole)
        for (int k = 0; k < m - b; ++k) e[c0 + b + k] = part[k];
    }
  }
  return n;
}

// The samples and the filter split into their even and odd phases: with
// h[0] = 0, h[m] = cof[m-1], H0[l] = h[2l], H1[l] = h[2l+1], X0[k] = x[2k],
// X1[k] = x[2k+1] and the three filters of about P/2 taps
//   A = H0 * X0,  B = H1 * X1,  C = (H0 + H1) * (X0 + X1)
// (convolutions over the pair index k), the prediction sums are
//   y[2k] = A[k] + B[k-1]   and   y[2k+1] = C[k] - A[k] - B[k]:
// three products for every four. C is at most twice the bound of the sums,
// still below 2^51, so every value stays an exact integer.
constexpr int kPairTaps = ((kMaxPredictionOrder / 2 + 1) + 3) & ~3;  // most taps of a phase filter, padded
constexpr int kPairChunk = kChunk / 2;                               // pairs per pass of the conversion
constexpr int kPairPad = kBatch + 16;

// The phases of x for the pairs k0 - taps .. k0 + count + kPairPad - taps:
// x0[q] = X0[k0 - taps + q], x1 the same for X1, xs their sums; zeros outside x[-P .. n).
ORVANE_TARGET_X86V3 inline void Phases(const int32_t* x, int n, int P, int k0, int taps, int count, double* x0,
                                       double* x1, double* xs) {
  const int total = taps + count + kPairPad;
  const int first = 2 * (k0 - taps);  // the sample of X0 at q = 0
  auto scalar = [&](int q) {
    const int i = first + 2 * q;
    x0[q] = i >= -P && i < n ? x[i] : 0.0;
    x1[q] = i + 1 >= -P && i + 1 < n ? x[i + 1] : 0.0;
    xs[q] = x0[q] + x1[q];
  };
  // pairs q .. q+3 read x[first + 2q .. first + 2q + 7], all within x[-P .. n) from lo to hi
  const int room = n - 8 - first;
  const int lo = -P - first > 0 ? (-P - first + 1) / 2 : 0, hi = room >= 0 ? room / 2 : -1;
  int q = 0;
  for (; q < lo && q < total; ++q) scalar(q);
  const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  for (; q + 4 <= total && q <= hi; q += 4) {
    const __m256i v = _mm256_permutevar8x32_epi32(avx2::Load(x + first + 2 * q), split);
    const __m256d e0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(v));
    const __m256d e1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1));
    _mm256_storeu_pd(x0 + q, e0);
    _mm256_storeu_pd(x1 + q, e1);
    _mm256_storeu_pd(xs + q, _mm256_add_pd(e0, e1));
  }
  for (; q < total; ++q) scalar(q);
}

ORVANE_TARGET_X86V3 int ResidualPairs(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  const int L = P / 2 + 1;  // taps of the phase filters, l = 0 .. L-1
  const int taps = (L + 3) & ~3;
  alignas(32) double h0[kPairTaps], h1[kPairTaps], hs[kPairTaps];
  for (int l = 0; l < taps; ++l) {
    h0[l] = l >= 1 && 2 * l <= P ? cof[2 * l - 1] : 0.0;
    h1[l] = 2 * l + 1 <= P ? cof[2 * l] : 0.0;
    hs[l] = h0[l] + h1[l];
  }
  alignas(32) double x0[kPairTaps + kPairChunk + kPairPad], x1[kPairTaps + kPairChunk + kPairPad],
      xs[kPairTaps + kPairChunk + kPairPad];
  // B[-1] = sum over l of H1[l] X1[-1-l]
  double carry = 0.0;
  for (int l = 0; l < L; ++l) {
    const int i = -2 * l - 1;
    if (2 * l + 1 <= P) carry += h1[l] * x[i];
  }
  const __m256d round = _mm256_set1_pd(static_cast<double>(1 << (kQ - 1)));
  const __m256d scale = _mm256_set1_pd(1.0 / (1 << kQ));
  const int pairs = (n + 1) / 2;
  for (int k0 = 0; k0 < pairs; k0 += kPairChunk) {
    const int m = pairs - k0 < kPairChunk ? pairs - k0 : kPairChunk;
    Phases(x, n, P, k0, taps, m, x0, x1, xs);
    for (int b = 0; b < m; b += kBatch) {
      // the sums of pairs k0 + b + o, o < kBatch: X[k0 + b + o - l] is at taps + b + o - l
      const int at = taps + b + 1;
      alignas(32) double bs[kBatch + 4];
      {
        const Sums sb = BatchSums(x1 + at, h1, taps);
        bs[3] = carry;
        for (int g = 0; g < kGroups; ++g) _mm256_store_pd(bs + 4 + 4 * g, sb.v[g]);
        carry = bs[kBatch + 3];
      }
      const Sums sa = BatchSums(x0 + at, h0, taps);
      const Sums sc = BatchSums(xs + at, hs, taps);
      const __m256d* a = sa.v;
      const __m256d* c = sc.v;
      int32_t part[2 * kBatch];
      const bool whole = 2 * (k0 + b + kBatch) <= n;
      int32_t* out = whole ? e + 2 * (k0 + b) : part;
#pragma GCC unroll 16
      for (int g = 0; g < kGroups; ++g) {
        const __m256d y0 = _mm256_add_pd(_mm256_add_pd(a[g], _mm256_loadu_pd(bs + 3 + 4 * g)), round);
        const __m256d y1 =
            _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(c[g], a[g]), _mm256_load_pd(bs + 4 + 4 * g)), round);
        const double* now0 = x0 + taps + b + 4 * g;
        const double* now1 = x1 + taps + b + 4 * g;
        const __m128i e0 =
            _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_floor_pd(_mm256_mul_pd(y0, scale)), _mm256_loadu_pd(now0)));
        const __m128i e1 =
            _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_floor_pd(_mm256_mul_pd(y1, scale)), _mm256_loadu_pd(now1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * g), _mm_unpacklo_epi32(e0, e1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * g + 4), _mm_unpackhi_epi32(e0, e1));
      }
      if (!whole)
        for (int i = 2 * (k0 + b); i < n; ++i) e[i] = part[i - 2 * (k0 + b)];
    }
  }
  return n;
}

}  // namespace

int ComputeResidualLongDoubles(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  if (P <= kShortResidualOrder || P > kMaxPredictionOrder || n <= 0) return 0;
  if (!(IsaEnabled() & kIsaX86V3) || !lpc_doubles::ExactInDoubles(x, n, P, cof)) return 0;
  return P <= kDirectOrders ? ResidualDirect(x, n, P, cof, e) : ResidualPairs(x, n, P, cof, e);
}

#else

int ComputeResidualLongDoubles(const int32_t*, int, int, const int32_t*, int32_t*) { return 0; }

#endif
