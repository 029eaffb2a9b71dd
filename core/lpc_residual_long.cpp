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
// four phases with nine filters of a quarter of the order (ResidualQuads).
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

// The longer orders split the samples and the filter into their even and
// odd phases: with h[0] = 0, h[m] = cof[m-1], H0[l] = h[2l], H1[l] = h[2l+1],
// X0[k] = x[2k], X1[k] = x[2k+1] and the three filters
//   A = H0 * X0,  B = H1 * X1,  C = (H0 + H1) * (X0 + X1)
// (convolutions over the pair index k), the prediction sums are
//   y[2k] = A[k] + B[k-1]   and   y[2k+1] = C[k] - A[k] - B[k].
// Each of A, B and C splits the same way once more, a filter F on a signal
// S of the pair index with their phases F0, F1 and S0, S1:
//   (F * S)[2u] = (F0 * S0)[u] + (F1 * S1)[u-1],
//   (F * S)[2u+1] = ((F0 + F1) * (S0 + S1))[u] - (F0 * S0)[u] - (F1 * S1)[u]:
// nine leaf filters of about P/4 taps on the four phases Q_r[u] = x[4u + r]
// and their sums, nine multiply-adds for every sixteen. The widest leaf sums
// four coefficients on four samples, below 2^52, and so does every value
// made of the leaves: all stay exact integers.
constexpr int kLeaves = 9;
constexpr int kQuadTaps = ((kMaxPredictionOrder / 4 + 1) + 3) & ~3;  // most taps of a leaf filter, padded
constexpr int kQuadChunk = kChunk / 4;                               // quads per pass of the conversion
constexpr int kQuadPad = kBatch + 16;                                // zeros after a chunk: the batches read past n
constexpr int kQuadSize = kQuadTaps + kQuadChunk + kQuadPad;

// The leaves in threes, one three for each of A, B, C: (F0, S0), (F1, S1), (F0 + F1, S0 + S1).
// Their signals from the phases q[0..3] of one quad, their filters from h[4v .. 4v+3].
inline void LeafValues(const double* q, double* leaf) {
  leaf[0] = q[0], leaf[1] = q[2], leaf[2] = q[0] + q[2];
  leaf[3] = q[1], leaf[4] = q[3], leaf[5] = q[1] + q[3];
  leaf[6] = q[0] + q[1], leaf[7] = q[2] + q[3], leaf[8] = leaf[6] + leaf[7];
}

// sig[s][p] = leaf signal s of the quad at x + first + 4 p, for p < total;
// zeros outside x[-P .. n).
ORVANE_TARGET_X86V3 inline void QuadSignals(const int32_t* x, int n, int P, int first, int total,
                                            double (*sig)[kQuadSize]) {
  auto scalar = [&](int p) {
    const int i = first + 4 * p;
    double qv[4];
    for (int r = 0; r < 4; ++r) qv[r] = i + r >= -P && i + r < n ? x[i + r] : 0.0;
    double leaf[kLeaves];
    LeafValues(qv, leaf);
    for (int s = 0; s < kLeaves; ++s) sig[s][p] = leaf[s];
  };
  // quads p .. p+3 read x[first + 4p .. first + 4p + 15], all within x[-P .. n) from lo to hi
  const int room = n - 16 - first;
  const int lo = -P - first > 0 ? (-P - first + 3) / 4 : 0, hi = room >= 0 ? room / 4 : -1;
  int p = 0;
  for (; p < lo && p < total; ++p) scalar(p);
  for (; p + 4 <= total && p <= hi; p += 4) {
    const int32_t* in = x + first + 4 * p;
    __m256d r[4];
    for (int k = 0; k < 4; ++k) r[k] = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k)));
    // transposed: q[j] holds the phase j of the four quads
    const __m256d t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
    const __m256d t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
    const __m256d q0 = _mm256_permute2f128_pd(t0, t2, 0x20), q2 = _mm256_permute2f128_pd(t0, t2, 0x31);
    const __m256d q1 = _mm256_permute2f128_pd(t1, t3, 0x20), q3 = _mm256_permute2f128_pd(t1, t3, 0x31);
    const __m256d s01 = _mm256_add_pd(q0, q1), s23 = _mm256_add_pd(q2, q3);
    const __m256d leaf[kLeaves] = {q0, q2, _mm256_add_pd(q0, q2), q1, q3, _mm256_add_pd(q1, q3),
                                   s01, s23, _mm256_add_pd(s01, s23)};
    for (int s = 0; s < kLeaves; ++s) _mm256_storeu_pd(sig[s] + p, leaf[s]);
  }
  for (; p < total; ++p) scalar(p);
}

ORVANE_TARGET_X86V3 int ResidualQuads(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  auto tap = [&](int m) { return m >= 1 && m <= P ? static_cast<double>(cof[m - 1]) : 0.0; };
  auto sample = [&](int i) { return i >= -P && i < n ? static_cast<double>(x[i]) : 0.0; };
  const int V = P / 4 + 1;  // taps of the leaf filters, v = 0 .. V-1
  const int taps = (V + 3) & ~3;
  alignas(32) double f[kLeaves][kQuadTaps];
  for (int v = 0; v < taps; ++v) {
    const double hv[4] = {tap(4 * v), tap(4 * v + 1), tap(4 * v + 2), tap(4 * v + 3)};
    double leaf[kLeaves];
    LeafValues(hv, leaf);
    for (int s = 0; s < kLeaves; ++s) f[s][v] = leaf[s];
  }
  // carries: (F1 * S1)[u-1] of A, B, C and B[k-1], for the first batch at u = 0, k = 0
  double carry[4] = {0.0, 0.0, 0.0, 0.0};
  for (int v = 0; v < V; ++v) {
    const int w = -1 - v;
    const double qv[4] = {sample(4 * w), sample(4 * w + 1), sample(4 * w + 2), sample(4 * w + 3)};
    double leaf[kLeaves];
    LeafValues(qv, leaf);
    for (int g = 0; g < 3; ++g) carry[g] += f[3 * g + 1][v] * leaf[3 * g + 1];
  }
  for (int l = 0; 2 * l + 1 <= P; ++l) carry[3] += tap(2 * l + 1) * sample(-2 * l - 1);
  alignas(32) double sig[kLeaves][kQuadSize];
  const __m256d round = _mm256_set1_pd(static_cast<double>(1 << (kQ - 1)));
  const __m256d scale = _mm256_set1_pd(1.0 / (1 << kQ));
  const int quads = (n + 3) / 4;
  for (int u0 = 0; u0 < quads; u0 += kQuadChunk) {
    const int m = quads - u0 < kQuadChunk ? quads - u0 : kQuadChunk;
    QuadSignals(x, n, P, 4 * (u0 - taps), taps + m + kQuadPad, sig);
    for (int b = 0; b < m; b += kBatch) {
      // lf[s][1 + o] = leaf s at u = u0 + b + o; lf[s][0] the carry of the F1 leaves
      alignas(32) double lf[kLeaves][kBatch + 4];
      for (int s = 0; s < kLeaves; ++s) {
        const Sums sums = BatchSums(sig[s] + taps + b + 1, f[s], taps);
        for (int g = 0; g < kGroups; ++g) _mm256_storeu_pd(&lf[s][1 + 4 * g], sums.v[g]);
      }
      for (int g = 0; g < 3; ++g) {
        lf[3 * g + 1][0] = carry[g];
        carry[g] = lf[3 * g + 1][kBatch];
      }
      // A, B, C at k = 2u (even) and 2u + 1 (odd); bodd[1 + o] = B at 2u + 1, bodd[0] = B[k-1] of the first
      alignas(32) double bodd[kBatch + 4];
      bodd[0] = carry[3];
      for (int o = 0; o < kBatch; o += 4) {
        const __m256d b0 = _mm256_loadu_pd(&lf[3][1 + o]), b1 = _mm256_loadu_pd(&lf[4][1 + o]);
        _mm256_storeu_pd(bodd + 1 + o, _mm256_sub_pd(_mm256_sub_pd(_mm256_loadu_pd(&lf[5][1 + o]), b0), b1));
      }
      carry[3] = bodd[kBatch];
      int32_t part[4 * kBatch];
      const bool whole = 4 * (u0 + b + kBatch) <= n;
      int32_t* out = whole ? e + 4 * (u0 + b) : part;
      for (int o = 0; o < kBatch; o += 4) {
        const double* l = &lf[0][1 + o];  // leaf s at u0 + b + o: l[s * (kBatch + 4)]
        constexpr int kRow = kBatch + 4;
        const __m256d a0 = _mm256_loadu_pd(l), a1 = _mm256_loadu_pd(l + kRow), a1p = _mm256_loadu_pd(l + kRow - 1);
        const __m256d a2 = _mm256_loadu_pd(l + 2 * kRow);
        const __m256d b0 = _mm256_loadu_pd(l + 3 * kRow), b1p = _mm256_loadu_pd(l + 4 * kRow - 1);
        const __m256d c0 = _mm256_loadu_pd(l + 6 * kRow), c1 = _mm256_loadu_pd(l + 7 * kRow);
        const __m256d c1p = _mm256_loadu_pd(l + 7 * kRow - 1), c2 = _mm256_loadu_pd(l + 8 * kRow);
        const __m256d aEven = _mm256_add_pd(a0, a1p), aOdd = _mm256_sub_pd(_mm256_sub_pd(a2, a0), a1);
        const __m256d bEven = _mm256_add_pd(b0, b1p), bOdd = _mm256_loadu_pd(bodd + 1 + o);
        const __m256d cEven = _mm256_add_pd(c0, c1p), cOdd = _mm256_sub_pd(_mm256_sub_pd(c2, c0), c1);
        const __m256d y[4] = {
            _mm256_add_pd(aEven, _mm256_loadu_pd(bodd + o)),
            _mm256_sub_pd(_mm256_sub_pd(cEven, aEven), bEven),
            _mm256_add_pd(aOdd, bEven),
            _mm256_sub_pd(_mm256_sub_pd(cOdd, aOdd), bOdd),
        };
        const int now = taps + b + o;  // the samples Q0, Q1, Q2, Q3 are the signals 0, 3, 1, 4
        const double* q[4] = {sig[0] + now, sig[3] + now, sig[1] + now, sig[4] + now};
        __m128i r[4];
        for (int k = 0; k < 4; ++k)
          r[k] = _mm256_cvttpd_epi32(_mm256_add_pd(
              _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(y[k], round), scale)), _mm256_loadu_pd(q[k])));
        // r[k] holds the outputs 4u + k for four u: transposed, four outputs in a row each
        const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpackhi_epi32(r[0], r[1]);
        const __m128i t2 = _mm_unpacklo_epi32(r[2], r[3]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
        int32_t* dst = out + 4 * o;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi64(t0, t2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4), _mm_unpackhi_epi64(t0, t2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpacklo_epi64(t1, t3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 12), _mm_unpackhi_epi64(t1, t3));
      }
      if (!whole)
        for (int i = 4 * (u0 + b); i < n; ++i) e[i] = part[i - 4 * (u0 + b)];
    }
  }
  return n;
}

}  // namespace

int ComputeResidualLongDoubles(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  if (P <= kShortResidualOrder || P > kMaxPredictionOrder || n <= 0) return 0;
  if (!(IsaEnabled() & kIsaX86V3) || !lpc_doubles::ExactInDoubles(x, n, P, cof)) return 0;
  return P <= kDirectOrders ? ResidualDirect(x, n, P, cof, e) : ResidualQuads(x, n, P, cof, e);
}

#else

int ComputeResidualLongDoubles(const int32_t*, int, int, const int32_t*, int32_t*) { return 0; }

#endif
