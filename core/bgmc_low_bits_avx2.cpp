#include "core/bgmc_low_bits_avx2.h"

#include "core/isa.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

// Value j of a group starts at bit r_j = (pos & 7) + j k of the byte pos >> 3;
// with k <= 25 its bits lie in the four bytes from r_j >> 3 on, gathered as
// one big-endian word, shifted left by r_j & 7 and down to its top k bits.
// The part: u = sym, one less above the escape's place; then u / 2 for even
// u and -(u + 1) / 2 for odd u, that is (u >> 1) ^ -(u & 1), shifted up by k
// above the plain bits.

namespace {

constexpr unsigned kWidestGathered = 25;

ORVANE_TARGET_AVX2 int LowBits(int32_t* e, int i, int end, uint32_t esc, unsigned k, const uint8_t* data,
                               size_t size, uint64_t* pos) {
  const __m256i escape = _mm256_set1_epi32(static_cast<int32_t>(esc));
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i step = _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(k)));
  const __m256i seven = _mm256_set1_epi32(7);
  // big-endian words: the bytes of every 32-bit lane reversed
  const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,  //
                                           3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  const __m128i up = _mm_cvtsi32_si128(static_cast<int>(k));
  const __m128i down = _mm_cvtsi32_si128(static_cast<int>(32 - k));  // 32 for k = 0: no bits
  uint64_t p = *pos;
  for (; i + 8 <= end; i += 8) {
    const uint64_t byte = p >> 3;
    // the last value's word ends before byte ((p + 7 k) >> 3) + 4
    if (k && ((p + 7 * uint64_t{k}) >> 3) + 4 > size) break;
    const __m256i sym = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + i));
    const __m256i isEscape = _mm256_cmpeq_epi32(sym, escape);
    if (!_mm256_testz_si256(isEscape, isEscape)) break;
    const __m256i u = _mm256_add_epi32(sym, _mm256_cmpgt_epi32(sym, escape));
    const __m256i h =
        _mm256_xor_si256(_mm256_srli_epi32(u, 1), _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_and_si256(u, one)));
    if (!k) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(e + i), h);
      continue;
    }
    const __m256i r = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(p & 7)), step);
    const __m256i word = _mm256_shuffle_epi8(
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(data + byte), _mm256_srli_epi32(r, 3), 1), reverse);
    const __m256i bits = _mm256_srl_epi32(_mm256_sllv_epi32(word, _mm256_and_si256(r, seven)), down);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(e + i), _mm256_or_si256(_mm256_sll_epi32(h, up), bits));
    p += 8 * uint64_t{k};
  }
  *pos = p;
  return i;
}

}  // namespace

int BgmcLowBitsAvx2(int32_t* e, int i, int end, uint32_t esc, unsigned k, const uint8_t* data, size_t size,
                    uint64_t* pos) {
  if (!(IsaEnabled() & kIsaAvx2) || k > kWidestGathered) return i;
  return LowBits(e, i, end, esc, k, data, size, pos);
}

#else
int BgmcLowBitsAvx2(int32_t*, int i, int, uint32_t, unsigned, const uint8_t*, size_t, uint64_t*) { return i; }
#endif
