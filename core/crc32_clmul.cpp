#include "core/crc32_clmul.h"

#include "core/isa.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>

// Folding constants of the reflected polynomial 0xEDB88320 (bit-reflected
// x^k mod P for the fold distances): R1 = x^(4*128+32), R2 = x^(4*128-32)
// for the 64-byte folds, R3 = x^(128+32), R4 = x^(128-32) for the 16-byte
// ones, R5 = x^64 for the last 32 bits, and the Barrett pair mu = x^64 / P
// and P itself, both reflected, as in Intel's paper on CRC computation with
// PCLMULQDQ.
namespace {

constexpr uint64_t kR1 = 0x154442bd4u, kR2 = 0x1c6e41596u;
constexpr uint64_t kR3 = 0x1751997d0u, kR4 = 0x0ccaa009eu;
constexpr uint64_t kR5 = 0x163cd6124u;
constexpr uint64_t kPoly = 0x1db710641u, kMu = 0x1f7011641u;

ORVANE_TARGET_CLMUL inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x times the pair (lo, hi) of constants: lo for x's low half, hi for its high half.
ORVANE_TARGET_CLMUL inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

ORVANE_TARGET_CLMUL size_t Clmul(size_t n, uint32_t* crc, const uint8_t* p) {
  const size_t total = n & ~size_t{15};
  const uint8_t* end = p + total;
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(*crc)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  const __m128i k12 = _mm_set_epi64x(static_cast<long long>(kR2), static_cast<long long>(kR1));
  for (; end - p >= 64; p += 64) {
    x1 = _mm_xor_si128(Fold(x1, k12), Load(p));
    x2 = _mm_xor_si128(Fold(x2, k12), Load(p + 16));
    x3 = _mm_xor_si128(Fold(x3, k12), Load(p + 32));
    x4 = _mm_xor_si128(Fold(x4, k12), Load(p + 48));
  }
  const __m128i k34 = _mm_set_epi64x(static_cast<long long>(kR4), static_cast<long long>(kR3));
  x1 = _mm_xor_si128(Fold(x1, k34), x2);
  x1 = _mm_xor_si128(Fold(x1, k34), x3);
  x1 = _mm_xor_si128(Fold(x1, k34), x4);
  for (; p < end; p += 16) x1 = _mm_xor_si128(Fold(x1, k34), Load(p));

  // 128 bits to 64 (with 32 zero bits appended): R4 times the low half.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(k34, x1, 0x01));
  // 64 to 32 more.
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  const __m128i k5 = _mm_set_epi64x(0, static_cast<long long>(kR5));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00));
  // Barrett reduction to 32 bits.
  const __m128i kb = _mm_set_epi64x(static_cast<long long>(kMu), static_cast<long long>(kPoly));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), kb, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), kb, 0x00);
  *crc = static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(t, x1), 1));
  return total;
}

}  // namespace

size_t UpdateCrcClmul(size_t n, uint32_t* crc, const uint8_t* bytes) {
  if (n < 64 || !(IsaEnabled() & kIsaClmul)) return 0;
  return Clmul(n, crc, bytes);
}

#else

size_t UpdateCrcClmul(size_t, uint32_t*, const uint8_t*) { return 0; }

#endif
