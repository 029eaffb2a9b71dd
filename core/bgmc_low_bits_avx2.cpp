#include "core/bgmc_low_bits_avx2.h"

#include "core/isa.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

// Value j of a group starts at bit r_j = (pos & 7) + j k of the byte pos >> 3;
// with k <= 25 its bits lie in the four bytes from r_j >> 3 on, taken as one
// big-endian word, shifted left by r_j & 7 and down to its top k bits. A
// group takes 8 k bits, k whole bytes, so pos & 7 and with it every r_j stay
// the same from group to group: the words come from two 16-byte loads, at
// the group's first byte for values 0..3 and at value 4's for values 4..7
// (both reach at most 13 bytes in), through one fixed byte shuffle.
// The part: u = sym, one less above the escape's place; then u / 2 for even
// u and -(u + 1) / 2 for odd u, that is (u >> 1) ^ -(u & 1), shifted up by k
// above the plain bits.

namespace {

constexpr unsigned kWidestGathered = 25;
constexpr int kLoad = 16;

ORVANE_TARGET_AVX2 int LowBits(int32_t* e, int i, int end, uint32_t esc, unsigned k, const uint8_t* data,
                               size_t size, uint64_t* pos) {
  const __m256i escape = _mm256_set1_epi32(static_cast<int32_t>(esc));
  const __m256i one = _mm256_set1_epi32(1);
  uint64_t p = *pos;
  // Byte of each value's word within its half's load, and its bit within
  // that byte.
  alignas(32) uint8_t order[32];
  alignas(32) int32_t bit[8];
  const unsigned first = static_cast<unsigned>(p & 7);
  const unsigned upper = (first + 4 * k) >> 3;  // value 4's byte
  for (unsigned j = 0; j < 8; ++j) {
    const unsigned r = first + j * k;
    const unsigned at = (r >> 3) - (j < 4 ? 0 : upper);
    for (unsigned b = 0; b < 4; ++b) order[4 * j + b] = static_cast<uint8_t>(at + 3 - b);
    bit[j] = static_cast<int32_t>(r & 7);
  }
  const __m256i shuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(order));
  const __m256i left = _mm256_load_si256(reinterpret_cast<const __m256i*>(bit));
  const __m128i up = _mm_cvtsi32_si128(static_cast<int>(k));
  const __m128i down = _mm_cvtsi32_si128(static_cast<int>(32 - k));  // 32 for k = 0: no bits
  for (; i + 8 <= end; i += 8) {
    const uint64_t byte = p >> 3;
    if (k && byte + upper + kLoad > size) break;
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
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(data + byte + upper),
                                              reinterpret_cast<const __m128i*>(data + byte));
    const __m256i word = _mm256_shuffle_epi8(bytes, shuffle);
    const __m256i bits = _mm256_srl_epi32(_mm256_sllv_epi32(word, left), down);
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
