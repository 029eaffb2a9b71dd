#include "core/parcor_avx2.h"

#include "core/isa.h"
#include "core/parcor_table.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

#include "core/avx2_load.h"

// Eight pairs per group: the low ends cof[j-1 .. j+6] are loaded as they lie,
// the high ends cof[m-j-8 .. m-j-1] reversed, so that lane l of both holds
// pair j + l. VPMULDQ multiplies the even 32-bit lanes into 64 bits; the odd
// lanes go through a copy shifted down by 32. Of each rounded product only
// bits 20..51 reach the 32-bit result, which a logical shift gives as well
// as the arithmetic one. A product is below 2^51 - 2^30 in magnitude
// (|parM| < 2^20), so its shifted value fits in 32 bits and a sum overflows exactly
// when the 32-bit addition does.
namespace {

constexpr int kQ = kCoefPrecision;
constexpr int kGroup = 8;

using avx2::Load;

__attribute__((target("avx2"))) inline void Store(int32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// rnd(p * v) in 32 bits for the eight lanes of v: bits 20..51 of the even
// lanes' rounded products shifted down into their low halves, of the odd
// lanes' shifted up into their high halves.
__attribute__((target("avx2"))) inline __m256i ScaledRounded(__m256i v, __m256i p, __m256i round) {
  const __m256i even = _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epi32(v, p), round), kQ);
  const __m256i odd =
      _mm256_slli_epi64(_mm256_add_epi64(_mm256_mul_epi32(_mm256_srli_epi64(v, 32), p), round), 32 - kQ);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

// Sign bits set in the lanes where a + b = sum overflowed.
__attribute__((target("avx2"))) inline __m256i AddOverflow(__m256i a, __m256i b, __m256i sum) {
  return _mm256_and_si256(_mm256_xor_si256(a, sum), _mm256_xor_si256(b, sum));
}

// The group of pairs done + 1 .. done + 8: cof[done .. done + 7] and, as
// their partners, cof[m - done - 9 .. m - done - 2]. Both are loaded before
// either is stored, so the two may overlap: a position in both gets the same
// new value from each (pair j and pair m - j are the same pair).
template <bool kFlag>
__attribute__((target("avx2"))) inline void Group(int32_t* cof, int m, int done, __m256i p, __m256i round,
                                                  __m256i reverse, __m256i* flags) {
  int32_t* hiAt = cof + m - done - kGroup - 1;
  const __m256i lo = Load(cof + done);
  const __m256i hi = _mm256_permutevar8x32_epi32(Load(hiAt), reverse);
  const __m256i dLo = ScaledRounded(hi, p, round);
  const __m256i dHi = ScaledRounded(lo, p, round);
  const __m256i t1 = _mm256_add_epi32(lo, dLo);
  const __m256i t2 = _mm256_add_epi32(hi, dHi);
  if (kFlag) *flags = _mm256_or_si256(*flags, _mm256_or_si256(AddOverflow(lo, dLo, t1), AddOverflow(hi, dHi, t2)));
  Store(cof + done, t1);
  Store(hiAt, _mm256_permutevar8x32_epi32(t2, reverse));
}

// kFlag: whether overflows are looked for.
template <bool kFlag>
__attribute__((target("avx2"))) int Pairs(int32_t* cof, int m, int32_t parM, bool* overflow) {
  const __m256i p = _mm256_set1_epi32(parM);
  const __m256i round = _mm256_set1_epi64x(int64_t{1} << (kQ - 1));
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  __m256i flags = _mm256_setzero_si256();
  int done = 0;
  // Groups apart while 2 done + 16 < m; then m - 1 - 2 done positions are
  // left in the middle, fewer than 16: at least 8 of them make one last
  // group over all of them, overlapping itself.
  for (; 2 * done + 2 * kGroup < m; done += kGroup) Group<kFlag>(cof, m, done, p, round, reverse, &flags);
  if (m - 1 - 2 * done >= kGroup) {
    Group<kFlag>(cof, m, done, p, round, reverse, &flags);
    done = m / 2;
  }
  if (kFlag && _mm256_movemask_ps(_mm256_castsi256_ps(flags))) *overflow = true;
  return done;
}

}  // namespace

int ParcorPairsAvx2(int32_t* cof, int m, int32_t parM, bool* overflow) {
  constexpr int32_t kLimit = int32_t{1} << kQ;
  if (!(IsaEnabled() & kIsaAvx2) || parM >= kLimit || parM <= -kLimit) return 0;
  return overflow ? Pairs<true>(cof, m, parM, overflow) : Pairs<false>(cof, m, parM, nullptr);
}

#else

int ParcorPairsAvx2(int32_t*, int, int32_t, bool*) { return 0; }

#endif
