#include "core/lpc_filter_avx2.h"

#include "core/isa.h"
#include "core/lpc_residual_long.h"
#include "core/lpc_residual_short.h"
#include "core/parcor_table.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

#include "core/avx2_load.h"

// Both filters work on batches of kBatch = 8 outputs, and both sum the taps
// whose inputs all precede the batch as eight dot products over the
// reversed coefficients, eight taps per step (Step): one coefficient load
// and nine overlapping input loads serve the eight outputs. VPMULDQ
// multiplies the even 32-bit lanes into 64 bits, so nothing needs widening:
// output k takes the even taps from the inputs at offset k as loaded, and
// the odd taps from the inputs at offset k + 1, whose even lanes are the odd
// lanes of the former. The taps left over by the steps of eight are added
// per tap across the eight outputs, even and odd outputs apart.
//
// For the residual every tap qualifies. For synthesis the taps j >= kBatch
// do, and the taps below kBatch do for the outputs whose inputs precede the
// batch (added per tap with the inputs of later samples masked out). The
// products with the batch's own new samples remain (see PendingBatch): they
// make a chain from one output to the next, about one multiply, add and
// shift long per output.
// The chain of a batch is worked off during the first steps of the next
// batch, one output per step, among vector work that does not reach that far
// forward, so that its latency hides behind them.
//
// Where the numbers allow, the residual's steps take three products for
// every four (PairSteps): for the outputs 2s, 2s+1 and the taps 2t, 2t+1
// (coefficients a, b on inputs u, v, w in a row) the two sums are
//   a u + b v = (a + b) v - a (v - u)   and   a v + b w = (a + b) v + b (w - v),
// with (a + b) v shared. This is exact modulo 2^64 as long as a + b and the
// differences of neighbouring inputs fit in 32 bits, since VPMULDQ takes
// 32-bit factors; both are checked (the coefficients once per call, the
// differences of each chunk of inputs), and steps of eight products stand in
// where they fail. Synthesis keeps the steps of eight products: there the
// differences must be made batch by batch, and the pairs' extra loads and
// buffer made it slower, not faster.
namespace {

constexpr int kQ = kCoefPrecision;
constexpr uint64_t kRound = uint64_t{1} << (kQ - 1);

inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

inline uint64_t Product(int64_t c, int32_t x) { return static_cast<uint64_t>(c * x); }

constexpr int kBatch = 8;

alignas(32) constexpr int32_t kLeadingLanes[2 * kBatch] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                            0,  0,  0,  0,  0,  0,  0,  0};

using avx2::Load;

// Sum of the four 64-bit lanes of a, b, c, d, as the lanes of the result.
__attribute__((target("avx2"))) inline __m256i LaneSums(__m256i a, __m256i b, __m256i c, __m256i d) {
  const __m256i ab = _mm256_add_epi64(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
  const __m256i cd = _mm256_add_epi64(_mm256_unpacklo_epi64(c, d), _mm256_unpackhi_epi64(c, d));
  return _mm256_add_epi64(_mm256_permute2x128_si256(ab, cd, 0x20), _mm256_permute2x128_si256(ab, cd, 0x31));
}

// The outputs of a batch whose sums lack only the products with the batch's
// own new samples; Next() finishes one output. The products of the first
// half's outputs with the taps to the second half are added as one vector
// block when the second half begins, so that the scalar part only runs
// within each half.
constexpr int kHalfBatch = kBatch / 2;

struct PendingBatch {
  int32_t* xb = nullptr;
  int k = kBatch;  // outputs finished
  alignas(32) uint64_t sum[kBatch];

  bool Done() const { return k == kBatch; }

  // cross[q] holds, in its even 32-bit lanes, the taps from output q of the
  // first half to outputs kHalfBatch .. kBatch - 1: cof[kHalfBatch + l - q - 1].
  __attribute__((target("avx2"))) static void Cross(const int32_t* cof, __m256i* cross) {
    for (int q = 0; q < kHalfBatch; ++q)
      cross[q] = _mm256_setr_epi32(cof[kHalfBatch - q - 1], 0, cof[kHalfBatch - q], 0, cof[kHalfBatch - q + 1], 0,
                                   cof[kHalfBatch - q + 2], 0);
  }

  __attribute__((target("avx2"))) void Next(const int32_t* cof, const __m256i* cross) {
    int from = 0;  // first output of this half
    if (k >= kHalfBatch) {
      from = kHalfBatch;
      if (k == kHalfBatch) {
        __m256i acc = _mm256_load_si256(reinterpret_cast<const __m256i*>(sum + kHalfBatch));
        for (int q = 0; q < kHalfBatch; ++q)
          acc = _mm256_add_epi64(acc, _mm256_mul_epi32(cross[q], _mm256_set1_epi32(xb[q])));
        _mm256_store_si256(reinterpret_cast<__m256i*>(sum + kHalfBatch), acc);
      }
    }
    uint64_t s = sum[k];
    for (int t = k - from; t >= 1; --t) s += Product(cof[t - 1], xb[k - t]);
    xb[k] = Wrap32(xb[k] - (static_cast<int64_t>(s) >> kQ));
    ++k;
  }
};

// Eight dot products, one per output of the batch.
struct Sums {
  __m256i a[kBatch];
  __attribute__((target("avx2"))) Sums() {
    for (auto& v : a) v = _mm256_setzero_si256();
  }
};

// One step of eight taps: coefficients c = rc[0..7], inputs from v. Output k
// takes the even taps from the inputs at v + k and the odd ones from those at
// v + k + 1. (The empty asm keeps each loaded vector in a register for its
// two multiplies instead of loading it twice.)
__attribute__((target("avx2"), always_inline)) inline void Step(const int32_t* rc, const int32_t* v, Sums& s) {
  const __m256i c = Load(rc);
  const __m256i co = _mm256_srli_epi64(c, 32);
  __m256i lo = Load(v);
  for (int k = 0; k < kBatch; ++k) {
    __m256i hi = Load(v + k + 1);
    __asm__("" : "+x"(hi));
    s.a[k] = _mm256_add_epi64(_mm256_add_epi64(s.a[k], _mm256_mul_epi32(lo, c)), _mm256_mul_epi32(hi, co));
    lo = hi;
  }
}

// The per-tap sums of the even and the odd outputs (lanes 0..3: outputs 0, 2,
// 4, 6 and 1, 3, 5, 7) in output order: outputs 0..3 in *first, 4..7 in *second.
__attribute__((target("avx2"))) inline void InOutputOrder(__m256i even, __m256i odd, __m256i* first,
                                                          __m256i* second) {
  const __m256i eo0 = _mm256_unpacklo_epi64(even, odd), eo1 = _mm256_unpackhi_epi64(even, odd);
  *first = _mm256_permute2x128_si256(eo0, eo1, 0x20);
  *second = _mm256_permute2x128_si256(eo0, eo1, 0x31);
}

// Reversed coefficients: rc[m] = cof[P-1-m] is tap P - m, applied to w[m]
// with w = x + i - P for output i.
inline void Reverse(const int32_t* cof, int P, int32_t* rc) {
  for (int m = 0; m < P; ++m) rc[m] = cof[P - 1 - m];
}

// The coefficients of the pair steps for the taps m < stepped (a multiple of
// 8): for the tap pair t, sa[2t] = rc[2t] + rc[2t+1], sa[2t+1] = rc[2t] and
// sb[2t] = rc[2t+1]. False where a sum does not fit in 32 bits.
inline bool PairCoefficients(const int32_t* rc, int stepped, int32_t* sa, int32_t* sb) {
  for (int m = 0; m < stepped; m += 2) {
    const int64_t sum = int64_t{rc[m]} + rc[m + 1];
    if (sum != static_cast<int32_t>(sum)) return false;
    sa[m] = static_cast<int32_t>(sum);
    sa[m + 1] = rc[m];
    sb[m] = rc[m + 1];
    sb[m + 1] = 0;
  }
  return true;
}

// Outputs per chunk of the pair steps: the differences of a chunk's inputs
// are kept in a buffer on the stack.
constexpr int kPairChunk = 1024;
constexpr int kDiffSize = kMaxPredictionOrder + kPairChunk + 2 * kBatch;

// d[k] = x[k+1] - x[k] for k < count, eight at a time (x[0 .. count] are
// read); returns nonzero where a difference did not fit in 32 bits.
__attribute__((target("avx2"))) inline int Differences(const int32_t* x, int count, int32_t* d) {
  __m256i bad = _mm256_setzero_si256();
  int k = 0;
  for (; k + kBatch <= count; k += kBatch) {
    const __m256i a = Load(x + k + 1), b = Load(x + k);
    const __m256i diff = _mm256_sub_epi32(a, b);
    // a - b overflows where a and b differ in sign and the difference's sign is b's
    bad = _mm256_or_si256(bad, _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(a, diff)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k), diff);
  }
  int scalar = 0;
  for (; k < count; ++k) {
    const int64_t diff = int64_t{x[k + 1]} - x[k];
    d[k] = static_cast<int32_t>(diff);
    scalar |= diff != d[k];
  }
  return _mm256_movemask_ps(_mm256_castsi256_ps(bad)) | scalar;
}

// The pair steps m0 <= m < m1 of a batch (the first ones it makes: the
// eight dot products are set) with the shared products c and the
// corrections e, f of the even and odd outputs summed apart (twelve sums,
// one addition per product).
__attribute__((target("avx2"), always_inline)) inline void PairSteps(const int32_t* sa, const int32_t* sb,
                                                                    const int32_t* v, const int32_t* dv,
                                                                    int m0, int m1, Sums& s) {
  __m256i c[kHalfBatch], e[kHalfBatch], f[kHalfBatch];
  for (int q = 0; q < kHalfBatch; ++q) c[q] = e[q] = f[q] = _mm256_setzero_si256();
  for (int m = m0; m < m1; m += kBatch) {
    const __m256i ab = Load(sa + m);
    const __m256i a = _mm256_srli_epi64(ab, 32);
    const __m256i b = Load(sb + m);
    for (int q = 0; q < kHalfBatch; ++q) {
      c[q] = _mm256_add_epi64(c[q], _mm256_mul_epi32(Load(v + m + 2 * q + 1), ab));
      e[q] = _mm256_add_epi64(e[q], _mm256_mul_epi32(Load(dv + m + 2 * q), a));
      f[q] = _mm256_add_epi64(f[q], _mm256_mul_epi32(Load(dv + m + 2 * q + 1), b));
    }
  }
  for (int q = 0; q < kHalfBatch; ++q) {
    s.a[2 * q] = _mm256_sub_epi64(c[q], e[q]);
    s.a[2 * q + 1] = _mm256_add_epi64(c[q], f[q]);
  }
}

// The residual of the batch at x + i0, its eight sums of the stepped taps in a.
__attribute__((target("avx2"), always_inline)) inline void FinishResidual(const int32_t* x, int i0, int P,
                                                                         int stepped, const int32_t* rc,
                                                                         const Sums& a, int32_t* e) {
  const int32_t* w = x + i0 - P;
  const __m256i round = _mm256_set1_epi64x(static_cast<int64_t>(kRound));
  const __m256i lowWords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  __m256i even = _mm256_setzero_si256(), odd = even;
  for (int m = stepped; m < P; ++m) {
    const __m256i xv = Load(w + m);
    const __m256i c = _mm256_set1_epi32(rc[m]);
    even = _mm256_add_epi64(even, _mm256_mul_epi32(xv, c));
    odd = _mm256_add_epi64(odd, _mm256_mul_epi32(_mm256_srli_epi64(xv, 32), c));
  }
  __m256i first, second;
  InOutputOrder(even, odd, &first, &second);
  first = _mm256_add_epi64(_mm256_add_epi64(LaneSums(a.a[0], a.a[1], a.a[2], a.a[3]), first), round);
  second = _mm256_add_epi64(_mm256_add_epi64(LaneSums(a.a[4], a.a[5], a.a[6], a.a[7]), second), round);
  // bits 20..51 of each sum: a logical shift gives the same low 32 bits as
  // the arithmetic one
  const __m256i q0 = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(first, kQ), lowWords);
  const __m256i q1 = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(second, kQ), lowWords);
  const __m256i q = _mm256_permute2x128_si256(q0, q1, 0x20);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(e + i0), _mm256_add_epi32(Load(x + i0), q));
}

// The batches of eight with the pair steps where a chunk's differences fit,
// false (nothing done) where a coefficient sum does not.
__attribute__((target("avx2"), noinline)) bool ResidualPairBatches(const int32_t* x, int whole, int P,
                                                                  const int32_t* rc, int stepped, int32_t* e) {
  alignas(32) int32_t sa[kMaxPredictionOrder], sb[kMaxPredictionOrder];
  alignas(32) int32_t diff[kDiffSize];
  if (!PairCoefficients(rc, stepped, sa, sb)) return false;
  for (int c0 = 0; c0 < whole; c0 += kPairChunk) {
    const int c1 = whole - c0 < kPairChunk ? whole : c0 + kPairChunk;
    // differences of x[c0 - P .. c1 - 1]; the steps read up to x[c1 - 1]
    const int count = c1 - c0 + P - 1;
    const bool paired = Differences(x + c0 - P, count, diff) == 0;
    for (int i0 = c0; i0 < c1; i0 += kBatch) {
      const int32_t* w = x + i0 - P;
      Sums a;
      if (paired)
        PairSteps(sa, sb, w, diff + (i0 - c0), 0, stepped, a);
      else
        for (int m = 0; m < stepped; m += kBatch) Step(rc + m, w + m, a);
      FinishResidual(x, i0, P, stepped, rc, a, e);
    }
  }
  return true;
}

__attribute__((target("avx2"))) int ResidualBatches(const int32_t* x, int n, int P, const int32_t* cof,
                                                    int32_t* e) {
  alignas(32) int32_t rc[kMaxPredictionOrder];
  Reverse(cof, P, rc);
  const int stepped = P & ~(kBatch - 1);
  const int whole = n & ~(kBatch - 1);
  // one step of eight taps saves less than the differences cost
  if (stepped >= 2 * kBatch && ResidualPairBatches(x, whole, P, rc, stepped, e)) return whole;
  for (int i0 = 0; i0 < whole; i0 += kBatch) {
    const int32_t* w = x + i0 - P;
    Sums a;
    for (int m = 0; m < stepped; m += kBatch) Step(rc + m, w + m, a);
    FinishResidual(x, i0, P, stepped, rc, a, e);
  }
  return whole;
}

__attribute__((target("avx2"))) int SynthesizeBatches(int32_t* x, int n, int P, const int32_t* cof) {
  alignas(32) int32_t rc[kMaxPredictionOrder];
  Reverse(cof, P, rc);
  const int whole = P - (kBatch - 1);  // taps m < whole are the taps j >= kBatch
  const int stepped = whole & ~(kBatch - 1);
  // Steps m < P - 3 kBatch + 1 read no sample of the previous batch; the
  // previous batch is finished during them.
  const int reach = P - 3 * kBatch + 1;
  int early = reach <= 0 ? 0 : (reach + kBatch - 1) & ~(kBatch - 1);
  if (early > stepped) early = stepped;
  __m256i cross[kHalfBatch];
  PendingBatch::Cross(cof, cross);
  PendingBatch pending;
  int i0 = 0;
  for (; i0 + kBatch <= n; i0 += kBatch) {
    int32_t* xb = x + i0;
    const int32_t* w = xb - P;
    Sums a;
    int m = 0;
    for (; m < early; m += kBatch) {  // oldest samples first
      if (!pending.Done()) pending.Next(cof, cross);
      Step(rc + m, w + m, a);
    }
    while (!pending.Done()) pending.Next(cof, cross);
    for (; m < stepped; m += kBatch) Step(rc + m, w + m, a);
    // Per tap across the outputs: even outputs in e, odd ones in o.
    __m256i e = _mm256_setzero_si256(), o = e;
    for (; m < P; ++m) {
      __m256i xv = Load(w + m);
      const int j = P - m;
      if (j < kBatch) xv = _mm256_and_si256(xv, Load(kLeadingLanes + kBatch - j));
      const __m256i c = _mm256_set1_epi32(rc[m]);
      e = _mm256_add_epi64(e, _mm256_mul_epi32(xv, c));
      o = _mm256_add_epi64(o, _mm256_mul_epi32(_mm256_srli_epi64(xv, 32), c));
    }
    __m256i first, second;
    InOutputOrder(e, o, &first, &second);
    const __m256i round = _mm256_set1_epi64x(static_cast<int64_t>(kRound));
    _mm256_store_si256(reinterpret_cast<__m256i*>(pending.sum),
                       _mm256_add_epi64(_mm256_add_epi64(LaneSums(a.a[0], a.a[1], a.a[2], a.a[3]), first), round));
    _mm256_store_si256(reinterpret_cast<__m256i*>(pending.sum + 4),
                       _mm256_add_epi64(_mm256_add_epi64(LaneSums(a.a[4], a.a[5], a.a[6], a.a[7]), second), round));
    pending.xb = xb;
    pending.k = 0;
  }
  while (!pending.Done()) pending.Next(cof, cross);
  return i0;
}

}  // namespace

int ComputeResidualAvx2(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  if (P <= kShortResidualOrder) return ComputeResidualShortAvx2(x, n, P, cof, e);
  if (const int done = ComputeResidualLongDoubles(x, n, P, cof, e)) return done;
  if (!(IsaEnabled() & kIsaAvx2) || P > kMaxPredictionOrder) return 0;
  return ResidualBatches(x, n, P, cof, e);
}

int SynthesizeLongAvx2(int32_t* x, int n, int P, const int32_t* cof) {
  if (!(IsaEnabled() & kIsaAvx2) || P < kBatch || P > kMaxPredictionOrder) return 0;
  return SynthesizeBatches(x, n, P, cof);
}

#else

int ComputeResidualAvx2(const int32_t*, int, int, const int32_t*, int32_t*) { return 0; }
int SynthesizeLongAvx2(int32_t*, int, int, const int32_t*) { return 0; }

#endif
