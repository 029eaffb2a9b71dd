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

// The taps of sample t of the previous batch of kSamples outputs into this
// batch's outputs 4g .. 4g + 3: kSamples + 4g - t + (0 .. 3).
template <int kSamples, int kGroups>
struct CrossTapTable {
  __m256d taps[kSamples][kGroups];

  ORVANE_TARGET_X86V3 explicit CrossTapTable(const double* tap) {
    for (int t = 0; t < kSamples; ++t)
      for (int g = 0; g < kGroups; ++g) {
        const double* c = tap + kSamples + kLanes * g - t;
        taps[t][g] = _mm256_setr_pd(c[0], c[1], c[2], c[3]);
      }
  }
};

// The products of sample t of the previous batch with this batch's outputs
// 0..3 and 4..7 (taps kBatch + k - t), subtracted from c0 and c1.
struct CrossTaps : CrossTapTable<kBatch, 2> {
  using CrossTapTable::CrossTapTable;

  ORVANE_TARGET_X86V3 void Subtract(int t, __m256d y, __m256d& c0, __m256d& c1) const {
    c0 = _mm256_fnmadd_pd(y, taps[t][0], c0);
    c1 = _mm256_fnmadd_pd(y, taps[t][1], c1);
  }
};

// The 8 values of p0 and p1, each in the low lane of its own (the others are not used).
ORVANE_TARGET_X86V3 inline void Spread(__m256d p0, __m256d p1, __m128d pre[kBatch]) {
  const __m128d quarters[4] = {_mm256_castpd256_pd128(p0), _mm256_extractf128_pd(p0, 1), _mm256_castpd256_pd128(p1),
                               _mm256_extractf128_pd(p1, 1)};
  for (int q = 0; q < 4; ++q) {
    pre[2 * q] = quarters[q];
    pre[2 * q + 1] = _mm_unpackhi_pd(quarters[q], quarters[q]);
  }
}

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
      __m128d pre[kBatch];
      Spread(p0, p1, pre);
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


// The orders from kPhaseOrders split the bulk sums into the even and odd
// phases of the samples and the filter: with h[0] = 0, h[m] = cof[m-1],
// H0[l] = h[2l], H1[l] = h[2l+1], X0[b] = x[2b], X1[b] = x[2b+1] and the
// three filters A = H0 * X0, B = H1 * X1, C = (H0 + H1) * (X0 + X1) over the
// pair index, the sums of the outputs 2a and 2a + 1 are A[a] + B[a-1] and
// C[a] - A[a] - B[a]: three multiply-adds for every four. The phases X0, X1
// and X0 + X1 are kept beside the samples in doubles. A batch is 16
// outputs, pairs a0 .. a0 + 7; its bulk is over the pairs below a0 - 8 (the
// samples before the previous batch, whose pairs are written after the
// bulk: the bulk never waits for the previous chain), the products with the
// newer samples made as in the batches of 8, a chain of 8 outputs and then
// the next 8. B[a0 - 1] is the previous batch's B[a0 - 1] (its pairs below
// a0 - 16) and the products with the eight pairs since.
//
// Exactness: with every |x| <= M the values of A, B and their partial sums
// are at most sum|H0| M and sum|H1| M, those of C at most 2 sum|H0 + H1| M,
// the odd bulk C - A - B on its way at most W M with
// W = sum|cof| + 2 sum|H0 + H1|; W M < 2^52 keeps them all exact, and the
// rest is bounded as in the batches of 8 (sum|cof| M < 2^52).
constexpr int kPhaseOrders = 192;
constexpr int kPairs = 8;                    // pairs of outputs per batch
constexpr int kPhaseBatch = 2 * kPairs;      // outputs per batch
constexpr int kPhaseLead = kPairs;           // pair slots before the history
constexpr int kPhaseChunk = 1024;          // outputs per fill of the phases
constexpr int kPhaseSize = kPhaseLead + kMaxPredictionOrder / 2 + 8 + kPhaseChunk / 2 + 2 * kPairs;

uint32_t PhaseSampleBound(const int32_t* cof, int P) {
  uint64_t w = lpc_doubles::CoefficientMagnitudes(cof, P);
  auto h = [&](int m) { return m >= 1 && m <= P ? int64_t{cof[m - 1]} : int64_t{0}; };
  for (int l = 0; 2 * l <= P; ++l) {
    const int64_t v = h(2 * l) + h(2 * l + 1);
    w += 2 * static_cast<uint64_t>(v < 0 ? -v : v);
  }
  const uint64_t cap = uint64_t{1} << kNarrowBits;
  if (w == 0) return cap;
  const uint64_t b = ((uint64_t{1} << kExactBits) - 1) / w + 1;
  return static_cast<uint32_t>(b < cap ? b : cap);
}

ORVANE_TARGET_X86V3 inline double Total(__m256d v) {
  const __m128d s = _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
  return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
}

// The batches of 16: sample t of the first half into the second half's
// outputs 4g .. 4g + 3 has the taps of sample t + 8 of the previous batch.
using WideCrossTaps = CrossTapTable<kPhaseBatch, 4>;

// The 8 samples of two vectors as their even and odd phases.
ORVANE_TARGET_X86V3 inline void Phases(__m256d v0, __m256d v1, __m256d* even, __m256d* odd) {
  *even = _mm256_permute4x64_pd(_mm256_unpacklo_pd(v0, v1), 0xD8);
  *odd = _mm256_permute4x64_pd(_mm256_unpackhi_pd(v0, v1), 0xD8);
}

// The 8 values (even[k], odd[k]) interleaved: outputs 2k and 2k + 1.
ORVANE_TARGET_X86V3 inline void Interleave(__m256d e, __m256d o, __m256d* out) {
  const __m256d lo = _mm256_unpacklo_pd(e, o), hi = _mm256_unpackhi_pd(e, o);
  out[0] = _mm256_permute2f128_pd(lo, hi, 0x20);
  out[1] = _mm256_permute2f128_pd(lo, hi, 0x31);
}

ORVANE_TARGET_X86V3 int SynthesizePhases(int32_t* x, int n, int P, const int32_t* cof, double bound) {
  const double scale = 1.0 / (1 << kQ);
  auto h = [&](int m) { return m >= 1 && m <= P ? cof[m - 1] * scale : 0.0; };
  const int L = P / 2;             // highest tap of the phase filters
  const int N = L - kPairs;        // the bulk's taps l = kPairs + 1 .. L
  const int N4 = (N + kLanes - 1) & ~(kLanes - 1);
  const int pad = N4 - N;
  alignas(32) double rc[3][(kMaxPredictionOrder / 2 + 2 * kLanes) & ~(kLanes - 1)];  // tap L + pad - m at m
  for (int m = 0; m < N4; ++m) {
    const int l = L + pad - m;
    rc[0][m] = h(2 * l);
    rc[1][m] = h(2 * l + 1);
    rc[2][m] = h(2 * l) + h(2 * l + 1);
  }
  // H1[15 - k] for the pairs a0 - 8 + k: B[a0 + 7] from the pairs below a0 - 8 on to those below a0
  const __m256d fix0 = _mm256_setr_pd(h(31), h(29), h(27), h(25)), fix1 = _mm256_setr_pd(h(23), h(21), h(19), h(17));
  double tap[4 * kPhaseBatch];
  for (int j = 0; j < 4 * kPhaseBatch; ++j) tap[j] = h(j);
  __m128d recent[kBatch];
  for (int j = 1; j < kBatch; ++j) recent[j] = _mm_set1_pd(tap[j]);
  const WideCrossTaps cross(tap);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  const __m256d limit = _mm256_set1_pd(bound);
  auto sample = [&](int i) { return i >= -P ? static_cast<double>(x[i]) : 0.0; };
  alignas(32) double ph[3][kPhaseSize];
  const int whole = n & ~(kPhaseBatch - 1);
  for (int c0 = 0; c0 < whole; c0 += kPhaseChunk) {
    const int c1 = whole - c0 < kPhaseChunk ? whole : c0 + kPhaseChunk;
    // ph[s][q] is pair c0/2 - L - kPhaseLead + q; made up to the pairs below c0/2 - 8
    const int base = c0 / 2 - L - kPhaseLead;
    const int made = L + kPhaseLead - kPairs;
    int q = 0;
    auto pair = [&](int at) {
      const double e = sample(2 * (base + at)), o = sample(2 * (base + at) + 1);
      ph[0][at] = e, ph[1][at] = o, ph[2][at] = e + o;
    };
    for (; q < made && 2 * (base + q) < -P; ++q) pair(q);
    for (; q + 4 <= made; q += 4) {
      const __m128i* in = reinterpret_cast<const __m128i*>(x + 2 * (base + q));
      __m256d e, o;
      Phases(_mm256_cvtepi32_pd(_mm_loadu_si128(in)), _mm256_cvtepi32_pd(_mm_loadu_si128(in + 1)), &e, &o);
      _mm256_storeu_pd(ph[0] + q, e), _mm256_storeu_pd(ph[1] + q, o), _mm256_storeu_pd(ph[2] + q, _mm256_add_pd(e, o));
    }
    for (; q < made; ++q) pair(q);
    // zeros for the pairs the chunk's batches read before they are made
    const int used = made + (c1 - c0) / 2 + kPairs;
    for (int s = 0; s < 3; ++s)
      for (int z = made; z < used; ++z) ph[s][z] = 0.0;
    // B[c0/2 - 1] over the pairs below c0/2 - 8
    double part[4] = {0.0, 0.0, 0.0, 0.0};
    int l = kPairs;
    for (; l + 3 <= L; l += 4)
      for (int r = 0; r < 4; ++r) part[r] += h(2 * (l + r) + 1) * ph[1][c0 / 2 - 1 - (l + r) - base];
    for (; l <= L; ++l) part[0] += h(2 * l + 1) * ph[1][c0 / 2 - 1 - l - base];
    double carry = (part[0] + part[1]) + (part[2] + part[3]);
    __m256d prev[4];  // the previous batch's samples
    for (int g = 0; g < 4; ++g)
      prev[g] = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + c0 - kPhaseBatch + 4 * g)));
    __m256d cr[4] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
    for (int t = 0; t < kPhaseBatch; ++t) {
      const __m256d y = _mm256_set1_pd(x[c0 - kPhaseBatch + t]);
      for (int g = 0; g < 4; ++g) cr[g] = _mm256_fnmadd_pd(y, cross.taps[t][g], cr[g]);
    }
    for (int i0 = c0; i0 < c1; i0 += kPhaseBatch) {
      const int q0 = i0 / 2 - base;  // pair a0
      // the bulk, over the pairs below a0 - 8, whose slots from there on are still zeros
      __m256d sums[3][2];
      for (int s = 0; s < 3; ++s) {
        __m256d a[kBatch];
        DotProducts(rc[s], N4, ph[s] + q0 - L - pad, a);
        sums[s][0] = LaneSums(a[0], a[1], a[2], a[3]);
        sums[s][1] = LaneSums(a[4], a[5], a[6], a[7]);
      }
      // the previous batch's pairs a0 - 8 .. a0 - 1 into the phases
      __m256d e0, o0, e1, o1;
      Phases(prev[0], prev[1], &e0, &o0);
      Phases(prev[2], prev[3], &e1, &o1);
      double* at = ph[0] + q0 - kPairs;
      _mm256_storeu_pd(at, e0), _mm256_storeu_pd(at + 4, e1);
      at = ph[1] + q0 - kPairs;
      _mm256_storeu_pd(at, o0), _mm256_storeu_pd(at + 4, o1);
      at = ph[2] + q0 - kPairs;
      _mm256_storeu_pd(at, _mm256_add_pd(e0, o0)), _mm256_storeu_pd(at + 4, _mm256_add_pd(e1, o1));
      // B[a0 - 1 .. a0 + 6]: the lanes moved up by one, the carry and B[a0 + 3] into the first
      const __m256d bShift[2] = {
          _mm256_blend_pd(_mm256_permute4x64_pd(sums[1][0], 0x90), _mm256_set1_pd(carry), 1),
          _mm256_blend_pd(_mm256_permute4x64_pd(sums[1][1], 0x90), _mm256_permute4x64_pd(sums[1][0], 0xFF), 1)};
      carry = _mm256_cvtsd_f64(_mm256_permute4x64_pd(sums[1][1], 0xFF)) +
              Total(_mm256_fmadd_pd(fix0, o0, _mm256_mul_pd(fix1, o1)));
      __m256d bulk[4];
      for (int g = 0; g < 2; ++g) {
        const __m256d ev = _mm256_add_pd(sums[0][g], bShift[g]);
        const __m256d od = _mm256_sub_pd(_mm256_sub_pd(sums[2][g], sums[0][g]), sums[1][g]);
        Interleave(ev, od, bulk + 2 * g);
      }
      __m256d p[4];
      for (int g = 0; g < 4; ++g) {
        const __m256d ev = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i0 + 4 * g)));
        p[g] = _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(ev, half), bulk[g]), cr[g]);
        cr[g] = _mm256_setzero_pd();
      }
#pragma GCC unroll 2
      for (int hf = 0; hf < 2; ++hf) {
        __m128d pre[kBatch];
        Spread(p[2 * hf], p[2 * hf + 1], pre);
        __m128d y[kBatch];
#pragma GCC unroll 8
        for (int k = 0; k < kBatch; ++k) {
          __m128d v = pre[k];
          for (int t = 0; t < k; ++t) v = _mm_fnmadd_sd(recent[k - t], y[t], v);
          y[k] = _mm_round_sd(v, v, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
          const __m256d b = _mm256_broadcastsd_pd(y[k]);
          const int t = kBatch * hf + k;
          if (hf == 0) {
            p[2] = _mm256_fnmadd_pd(b, cross.taps[t + kBatch][0], p[2]);
            p[3] = _mm256_fnmadd_pd(b, cross.taps[t + kBatch][1], p[3]);
          }
          for (int g = 0; g < 4; ++g) cr[g] = _mm256_fnmadd_pd(b, cross.taps[t][g], cr[g]);
        }
        prev[2 * hf] = _mm256_set_m128d(_mm_unpacklo_pd(y[2], y[3]), _mm_unpacklo_pd(y[0], y[1]));
        prev[2 * hf + 1] = _mm256_set_m128d(_mm_unpacklo_pd(y[6], y[7]), _mm_unpacklo_pd(y[4], y[5]));
        const __m256d out =
            _mm256_or_pd(_mm256_cmp_pd(_mm256_and_pd(prev[2 * hf], magnitude), limit, _CMP_NLT_UQ),
                         _mm256_cmp_pd(_mm256_and_pd(prev[2 * hf + 1], magnitude), limit, _CMP_NLT_UQ));
        if (_mm256_movemask_pd(out)) return i0 + kBatch * hf;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + i0 + kBatch * hf),
                            _mm256_set_m128i(_mm256_cvtpd_epi32(prev[2 * hf + 1]), _mm256_cvtpd_epi32(prev[2 * hf])));
      }
    }
  }
  return whole;
}

}  // namespace

int SynthesizeLongDoubles(int32_t* x, int n, int P, const int32_t* cof) {
  if (!(IsaEnabled() & kIsaX86V3) || P < kBatch || P > kMaxPredictionOrder || n < kBatch) return 0;
  const bool phases = P >= kPhaseOrders;
  const uint32_t bound = phases ? PhaseSampleBound(cof, P) : SampleBound(cof, P);
  if (lpc_doubles::MaxMagnitude(x - P, P) >= bound) return 0;
  return phases ? SynthesizePhases(x, n, P, cof, static_cast<double>(bound))
                : SynthesizeBatches(x, n, P, cof, static_cast<double>(bound));
}

#else

int SynthesizeLongDoubles(int32_t*, int, int, const int32_t*) { return 0; }

#endif
