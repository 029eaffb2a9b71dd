#include "core/lpc_synthesis_avx2.h"

#include <utility>

#include "core/isa.h"
#include "core/parcor_table.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

// Synthesis is a chain from each output to the next. Here the chain holds
// only the newest tap, and in a shorter form: with a = s >> 20 the output is
// x = e - a, so the next sum's term c0 x is c0 e - c0 a, where c0 e is made
// ahead (in vectors, for a group of residuals at a time); the chain is one
// shift, one multiply and one subtraction per sample.
// (x is the 32-bit wrap of e - a; where they differ, the sum would not be the
// same modulo 2^64, so the kernel stops before such a sample and leaves it to
// the portable filter.)
//
// Taps 2 and 3 are scalar products of outputs one and two steps old. The
// taps 4 .. P go to the samples ahead as vectors: a ring of 8, 12 or 16
// 64-bit sums (two to four registers), lane = sample modulo the ring size;
// each new output is broadcast and multiplied into all of them with the
// coefficients laid out for its position (a table of the rotations), and the
// sum of sample t+4, complete once x[t] is in, leaves for a scalar register
// then and is reset to the rounding term for the sample that takes its lane
// next. So the vector work depends on an output only four samples after it
// is made, well off the chain.
namespace {

constexpr int kQ = kCoefPrecision;
constexpr int64_t kRound = int64_t{1} << (kQ - 1);
constexpr int kScalarTaps = 3;           // c0, c1 and c2; the vector taps are the rest
constexpr int kAhead = kScalarTaps + 1;  // a sample's vector sum is complete kAhead samples before it
constexpr int kMaxOrder = 16;
constexpr int kMinSamples = 32;

// The sums ahead in a ring of kRing lanes, so that each output feeds as few
// registers as the order needs. A lane left by sample t+4 at step t next
// takes sample t+4+kRing, whose first vector tap is x[t+4+kRing-P]: that is
// after step t where kRing >= P - kScalarTaps.
template <int kRing>
struct State {
  static constexpr int kRegs = kRing / 4;
  __m256i acc0, acc1, acc2, acc3;  // the sums of samples t+4 .. t+kRing+3, lane (sample mod kRing)
  int64_t pre0, pre1, pre2, pre3;  // the vector part of samples t .. t+3, by sample mod 4
  int64_t x2, x3;                  // x[t-2], x[t-3]
  int64_t x1, a1;                  // x[t-1] and a[t-1] (x[t-1] = e[t-1] - a[t-1])
  int64_t ce1;                     // c0 e[t-1]
};

// (named registers rather than an array, which the compiler keeps in memory)
template <int kReg, int kRing>
__attribute__((always_inline)) inline __m256i& Acc(State<kRing>& st) {
  return kReg == 0 ? st.acc0 : kReg == 1 ? st.acc1 : kReg == 2 ? st.acc2 : st.acc3;
}

template <int kSlot, int kRing>
__attribute__((always_inline)) inline int64_t& Pre(State<kRing>& st) {
  return kSlot == 0 ? st.pre0 : kSlot == 1 ? st.pre1 : kSlot == 2 ? st.pre2 : st.pre3;
}

template <int kRing>
struct Coefs {
  int64_t c0, c1, c2;
  alignas(32) int64_t rot[kRing][kRing];  // rot[r][lane]: the vector taps for x[t], t = r mod kRing
};

// Keeps the compiler from moving additions of the early terms after the
// late one (integer sums reassociate freely), which would lengthen the chain.
__attribute__((always_inline)) inline void KeepSum(int64_t& v) { __asm__("" : "+r"(v)); }

// Keeps the coefficient rows as memory operands. For the smallest ring the
// compiler would hoist its 16 rows out of the loop into registers it does not
// have and spill them; for the larger ones it does not, and the opaque
// address would only cost an instruction per sample (measured).
template <typename T>
__attribute__((always_inline)) inline void KeepAddress(const T*& p) {
  __asm__("" : "+r"(p));
}

template <int... kQuad>
__attribute__((target("avx2"), always_inline)) inline void ScaleResiduals(int64_t* ce, const int32_t* x, __m256i c0,
                                                                          std::integer_sequence<int, kQuad...>) {
  ((_mm256_store_si256(reinterpret_cast<__m256i*>(ce + 4 * kQuad),
                       _mm256_mul_epi32(_mm256_cvtepi32_epi64(
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 4 * kQuad))),
                                        c0))),
   ...);
}

template <int kLane>
__attribute__((target("avx2"), always_inline)) inline int64_t Lane(__m256i v) {
  return _mm256_extract_epi64(v, kLane);
}

template <int kReg, int kRing>
__attribute__((target("avx2"), always_inline)) inline void AddTaps(State<kRing>& st, __m256i b, const __m256i* rot) {
  Acc<kReg>(st) = _mm256_add_epi64(Acc<kReg>(st), _mm256_mul_epi32(b, _mm256_load_si256(rot + kReg)));
}

template <int kRing, int... kReg>
__attribute__((target("avx2"), always_inline)) inline void AddAllTaps(State<kRing>& st, __m256i b, const __m256i* rot,
                                                                      std::integer_sequence<int, kReg...>) {
  (AddTaps<kReg>(st, b, rot), ...);
}

// One sample t with t mod kRing = R. Returns false (doing nothing) where the
// output wraps.
template <int R, int kRing>
__attribute__((target("avx2"), always_inline)) inline bool Step(int32_t* xt, State<kRing>& st, const Coefs<kRing>& k,
                                                                 const int64_t* ce0, __m256i round) {
  constexpr int kSlot = R % 4;
  const int64_t ce = R == 0 ? st.ce1 : ce0[R == 0 ? 0 : R - 1];
  int64_t q = static_cast<int64_t>(static_cast<uint64_t>(Pre<kSlot>(st)) + static_cast<uint64_t>(k.c2 * st.x3) +
                                   static_cast<uint64_t>(k.c1 * st.x2) + static_cast<uint64_t>(ce));
  KeepSum(q);
  const int64_t s =
      static_cast<int64_t>(static_cast<uint64_t>(q) - static_cast<uint64_t>(k.c0) * static_cast<uint64_t>(st.a1));
  const int64_t a = s >> kQ;
  const int64_t e = *xt;
  const int64_t v = e - a;
  if (v != static_cast<int32_t>(v)) return false;
  *xt = static_cast<int32_t>(v);

  const __m256i* rot = reinterpret_cast<const __m256i*>(k.rot[R]);
  if (kRing == 8) KeepAddress(rot);  // (see KeepAddress)
  AddAllTaps(st, _mm256_set1_epi64x(v), rot, std::make_integer_sequence<int, State<kRing>::kRegs>{});
  // sample t+kAhead is complete: lane (R + kAhead) mod kRing
  constexpr int kDone = (R + kAhead) % kRing;
  __m256i& done = Acc<kDone / 4>(st);
  Pre<kDone % 4>(st) = Lane<kDone % 4>(done);
  done = _mm256_blend_epi32(done, round, 3 << (2 * (kDone % 4)));

  st.x3 = st.x2;
  st.x2 = st.x1;
  st.x1 = v;
  st.a1 = a;
  return true;
}

// ceBuf: room for kRing products, apart from the state (which must stay in
// registers).
template <int kRing, int... R>
__attribute__((target("avx2"), always_inline)) inline int Group(int32_t* x, State<kRing>& st, const Coefs<kRing>& k,
                                                                int64_t* ceBuf, __m256i round,
                                                                std::integer_sequence<int, R...>) {
  // c0 e for the group's residuals, four at a time, while they are still in x
  ScaleResiduals(ceBuf, x, _mm256_set1_epi64x(k.c0), std::make_integer_sequence<int, kRing / 4>{});
  const int64_t* ce = ceBuf;
  KeepAddress(ce);  // read back from memory, as operands of the additions
  int done = 0;
  // stops at the first sample that wraps: && evaluates in order
  (void)((Step<R>(x + R, st, k, ce, round) && ++done) && ...);
  st.ce1 = ce[kRing - 1];
  return done;
}

template <int kRing>
__attribute__((target("avx2"))) int Run(int32_t* x, int n, int P, const int32_t* cof) {
  Coefs<kRing> k;
  k.c0 = cof[0];
  k.c1 = cof[1];
  k.c2 = cof[2];
  for (int r = 0; r < kRing; ++r) {
    for (int l = 0; l < kRing; ++l) k.rot[r][l] = 0;
    for (int j = kScalarTaps; j < P; ++j) k.rot[r][(r + 1 + j) % kRing] = cof[j];
  }
  // The vector sums from the samples before the block: samples 0 .. 3 in
  // `pre`, samples 4 .. kRing+3 in their lanes.
  State<kRing> st;
  const __m256i round = _mm256_set1_epi64x(kRound);
  alignas(32) int64_t lanes[kRing];
  int64_t pre[kAhead];
  for (int t = 0; t < kRing + kAhead; ++t) {
    uint64_t s = kRound;
    for (int j = kScalarTaps; j < P; ++j)
      if (t - 1 - j < 0) s += static_cast<uint64_t>(static_cast<int64_t>(cof[j]) * x[t - 1 - j]);
    (t < kAhead ? pre[t] : lanes[t % kRing]) = static_cast<int64_t>(s);
  }
  static_assert(kAhead == 4, "the vector sums of samples 0 .. 3 start in pre0 .. pre3");
  st.pre0 = pre[0];
  st.pre1 = pre[1];
  st.pre2 = pre[2];
  st.pre3 = pre[3];
  const __m256i* l = reinterpret_cast<const __m256i*>(lanes);
  st.acc0 = _mm256_load_si256(l);
  st.acc1 = _mm256_load_si256(l + 1);
  st.acc2 = kRing > 8 ? _mm256_load_si256(l + 2) : round;
  st.acc3 = kRing > 12 ? _mm256_load_si256(l + 3) : round;
  st.x1 = x[-1];
  st.x2 = x[-2];
  st.x3 = x[-3];
  // x[-1] = e1 - a1 with e1 = x[-1] and a1 = 0
  st.ce1 = k.c0 * x[-1];
  st.a1 = 0;
  alignas(32) int64_t ceBuf[kRing];
  int t = 0;
  for (; t + kRing <= n; t += kRing) {
    const int done = Group(x + t, st, k, ceBuf, round, std::make_integer_sequence<int, kRing>{});
    if (done < kRing) return t + done;
  }
  return t;
}

}  // namespace

int SynthesizeShortAvx2(int32_t* x, int n, int P, const int32_t* cof) {
  if (!(IsaEnabled() & kIsaAvx2) || P < kScalarTaps + 1 || P > kMaxOrder || n < kMinSamples) return 0;
  // the smallest ring for the order (see State)
  if (P <= 8 + kScalarTaps) return Run<8>(x, n, P, cof);
  if (P <= 12 + kScalarTaps) return Run<12>(x, n, P, cof);
  return Run<16>(x, n, P, cof);
}

#else

int SynthesizeShortAvx2(int32_t*, int, int, const int32_t*) { return 0; }

#endif
