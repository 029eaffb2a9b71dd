#include "core/lpc_synthesis_avx2.h"

#include <utility>

#include "core/isa.h"
#include "core/parcor_table.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

// Synthesis is a chain from each output to the next. Here the chain holds
// only the newest tap, and in a shorter form: with a = s >> 20 the output is
// x = e - a, so the next sum's term c0 x is c0 e - c0 a, where c0 e is known
// ahead; the chain is one shift, one multiply and one subtraction per sample.
// (x is the 32-bit wrap of e - a; where they differ, the sum would not be the
// same modulo 2^64, so the kernel stops before such a sample and leaves it to
// the portable filter.)
//
// Taps 2 and 3 are scalar products of outputs one and two steps old. The
// taps 4 .. P go to the samples ahead as vectors: sixteen 64-bit sums, one
// per sample t+4 .. t+19 modulo 16, in four registers; each new output is
// broadcast and multiplied into all of them with the coefficients laid out
// for its position (a table of the 16 rotations), and the sum of sample t+4,
// complete once x[t] is in, leaves for a scalar register then and is reset to
// the rounding term for sample t+20. So the vector work depends on an output
// only four samples after it is made, well off the chain.
namespace {

constexpr int kQ = kCoefPrecision;
constexpr int64_t kRound = int64_t{1} << (kQ - 1);
constexpr int kLanes = 16;
constexpr int kScalarTaps = 3;
constexpr int kMinSamples = 32;

struct State {
  __m256i acc0, acc1, acc2, acc3;  // the sums of samples t+4 .. t+19, lane (sample mod 16)
  int64_t pre0, pre1, pre2, pre3;  // the vector part of samples t .. t+3, by sample mod 4
  int64_t x2, x3;                  // x[t-2], x[t-3]
  int64_t x1, e1, a1;              // x[t-1], e[t-1] and a[t-1] (x[t-1] = e[t-1] - a[t-1])
};

template <int kReg>
__attribute__((always_inline)) inline __m256i& Acc(State& st) {
  return kReg == 0 ? st.acc0 : kReg == 1 ? st.acc1 : kReg == 2 ? st.acc2 : st.acc3;
}

template <int kSlot>
__attribute__((always_inline)) inline int64_t& Pre(State& st) {
  return kSlot == 0 ? st.pre0 : kSlot == 1 ? st.pre1 : kSlot == 2 ? st.pre2 : st.pre3;
}

struct Coefs {
  int64_t c0, c1, c2;
  alignas(32) int64_t rot[kLanes][kLanes];  // rot[r][lane]: the vector taps for x[t], t = r mod 16
};

// Keeps the compiler from moving additions of the early terms after the
// late one (integer sums reassociate freely), which would lengthen the chain.
__attribute__((always_inline)) inline void KeepSum(int64_t& v) { __asm__("" : "+r"(v)); }

template <int kLane>
__attribute__((target("avx2"), always_inline)) inline int64_t Lane(__m256i v) {
  return _mm256_extract_epi64(v, kLane);
}

// One sample t with t mod 16 = R. Returns false (doing nothing) where the
// output wraps.
template <int R>
__attribute__((target("avx2"), always_inline)) inline bool Step(int32_t* xt, State& st, const Coefs& k,
                                                                 __m256i round) {
  constexpr int kSlot = R % 4;
  int64_t q = static_cast<int64_t>(static_cast<uint64_t>(Pre<kSlot>(st)) +
                                         static_cast<uint64_t>(k.c2 * st.x3) +
                                         static_cast<uint64_t>(k.c1 * st.x2) +
                                         static_cast<uint64_t>(k.c0 * st.e1));
  KeepSum(q);
  const int64_t s = static_cast<int64_t>(static_cast<uint64_t>(q) - static_cast<uint64_t>(k.c0) * static_cast<uint64_t>(st.a1));
  const int64_t a = s >> kQ;
  const int64_t e = *xt;
  const int64_t v = e - a;
  if (v != static_cast<int32_t>(v)) return false;
  *xt = static_cast<int32_t>(v);

  const __m256i b = _mm256_set1_epi64x(v);
  const __m256i* rot = reinterpret_cast<const __m256i*>(k.rot[R]);
  st.acc0 = _mm256_add_epi64(st.acc0, _mm256_mul_epi32(b, _mm256_load_si256(rot + 0)));
  st.acc1 = _mm256_add_epi64(st.acc1, _mm256_mul_epi32(b, _mm256_load_si256(rot + 1)));
  st.acc2 = _mm256_add_epi64(st.acc2, _mm256_mul_epi32(b, _mm256_load_si256(rot + 2)));
  st.acc3 = _mm256_add_epi64(st.acc3, _mm256_mul_epi32(b, _mm256_load_si256(rot + 3)));
  // sample t+4 is complete: lane (R + 4) mod 16
  __m256i& done = Acc<((R + 4) % kLanes) / 4>(st);
  Pre<kSlot>(st) = Lane<R % 4>(done);
  done = _mm256_blend_epi32(done, round, 3 << (2 * (R % 4)));

  st.x3 = st.x2;
  st.x2 = st.x1;
  st.x1 = v;
  st.e1 = e;
  st.a1 = a;
  return true;
}

template <int... R>
__attribute__((target("avx2"), always_inline)) inline int Group(int32_t* x, State& st, const Coefs& k, __m256i round,
                                                                std::integer_sequence<int, R...>) {
  int done = 0;
  // stops at the first sample that wraps: && evaluates in order
  (void)((Step<R>(x + R, st, k, round) && ++done) && ...);
  return done;
}

__attribute__((target("avx2"))) int Run(int32_t* x, int n, int P, const int32_t* cof) {
  Coefs k;
  k.c0 = cof[0];
  k.c1 = cof[1];
  k.c2 = cof[2];
  for (int r = 0; r < kLanes; ++r) {
    for (int l = 0; l < kLanes; ++l) k.rot[r][l] = 0;
    for (int j = kScalarTaps; j < P; ++j) k.rot[r][(r + 1 + j) % kLanes] = cof[j];
  }
  // The vector sums from the samples before the block: samples 0 .. 3 in
  // `pre`, samples 4 .. 15 in their lanes, samples 16 .. 19 nothing yet.
  State st;
  alignas(32) int64_t lanes[kLanes];
  for (int t = 0; t < kLanes; ++t) {
    uint64_t s = kRound;
    for (int j = kScalarTaps; j < P; ++j)
      if (t - 1 - j < 0) s += static_cast<uint64_t>(static_cast<int64_t>(cof[j]) * x[t - 1 - j]);
    lanes[t] = static_cast<int64_t>(s);
  }
  st.pre0 = lanes[0];
  st.pre1 = lanes[1];
  st.pre2 = lanes[2];
  st.pre3 = lanes[3];
  for (int t = 0; t < 4; ++t) lanes[t] = kRound;
  const __m256i* l = reinterpret_cast<const __m256i*>(lanes);
  st.acc0 = _mm256_load_si256(l + 0);
  st.acc1 = _mm256_load_si256(l + 1);
  st.acc2 = _mm256_load_si256(l + 2);
  st.acc3 = _mm256_load_si256(l + 3);
  st.x1 = x[-1];
  st.x2 = x[-2];
  st.x3 = x[-3];
  // x[-1] = e1 - a1 with a1 = 0
  st.e1 = x[-1];
  st.a1 = 0;
  const __m256i round = _mm256_set1_epi64x(kRound);
  int t = 0;
  for (; t + kLanes <= n; t += kLanes) {
    const int done = Group(x + t, st, k, round, std::make_integer_sequence<int, kLanes>{});
    if (done < kLanes) return t + done;
  }
  return t;
}

}  // namespace

int SynthesizeShortAvx2(int32_t* x, int n, int P, const int32_t* cof) {
  if (!(IsaEnabled() & kIsaAvx2) || P < kScalarTaps + 1 || P > kLanes || n < kMinSamples) return 0;
  return Run(x, n, P, cof);
}

#else

int SynthesizeShortAvx2(int32_t*, int, int, const int32_t*) { return 0; }

#endif
