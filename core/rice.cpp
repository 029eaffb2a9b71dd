// Fast Rice coder: whole codes in one PutBits where they fit, prefixes counted
// with a count-leading-zeros on a 64-bit look-ahead.
#include "core/rice.h"

#include <cmath>
#include <cstring>

#include "core/isa.h"
#include "core/magnitude_sum.h"
#include "io/byte_order.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>
#endif

namespace {

inline unsigned LeadingOnes(uint64_t bits) {
  const uint64_t inv = ~bits;
  return inv ? static_cast<unsigned>(__builtin_clzll(inv)) : 64u;
}

inline void PutOne(int32_t v, unsigned k, BitWriter& w) {
  const uint32_t neg = v < 0 ? ~0u : 0u;
  const uint32_t u = static_cast<uint32_t>(v) ^ neg;
  if (k == 0) {
    const uint64_t q = 2 * static_cast<uint64_t>(u) + (neg & 1u);
    if (q < 32) {
      PutBits(((1u << q) - 1u) << 1, static_cast<unsigned>(q) + 1, w);
    } else {
      PutOnes(q, w);
      PutBits(0, 1, w);
    }
    return;
  }
  const uint32_t q = u >> (k - 1);
  const uint32_t signBit = 1u << (k - 1);
  // k bits: the sign bit, then the low k - 1 bits of u.
  const uint32_t rest = (~neg & signBit) | (u & (signBit - 1u));
  if (q + k < 32) {
    // prefix ones, the terminating zero and the k bits in one field
    const uint64_t code = (((uint64_t{1} << q) - 1u) << (k + 1)) | rest;
    PutBits(static_cast<uint32_t>(code), q + 1 + k, w);
  } else {
    PutOnes(q, w);
    PutBits(rest, k + 1, w);  // the field's top bit is the terminating zero
  }
}

// Counts a prefix too long for one look-ahead and consumes its terminator.
uint64_t LongPrefix(BitReader& r) {
  uint64_t q = 0;
  for (;;) {
    const unsigned ones = LeadingOnes(PeekBits64(r));
    if (ones < 57) {
      SkipBits(ones + 1, r);
      return q + ones;
    }
    // at least 57 look-ahead bits are valid, so these 56 ones are real
    q += 56;
    SkipBits(56, r);
  }
}

inline int32_t GetOne(unsigned k, BitReader& r) {
  const uint64_t bits = PeekBits64(r);
  const unsigned ones = LeadingOnes(bits);
  uint64_t q;
  uint32_t rest;
  if (ones + k < 57) {  // prefix, terminator and suffix all within the valid bits
    q = ones;
    rest = k ? static_cast<uint32_t>((bits << (ones + 1)) >> (64 - k)) : 0u;
    SkipBits(ones + 1 + k, r);
  } else {
    q = LongPrefix(r);
    rest = GetBits(k, r);
  }
  if (q > 0xFFFFFFFFu) q = 0xFFFFFFFFu;  // only damaged input gets here
  if (k == 0) {
    const uint32_t half = static_cast<uint32_t>(q >> 1);
    return static_cast<int32_t>((q & 1) ? ~half : half);
  }
  const uint32_t signBit = 1u << (k - 1);
  const uint32_t u = (static_cast<uint32_t>(q) << (k - 1)) | (rest & (signBit - 1u));
  return static_cast<int32_t>((rest & signBit) ? u : ~u);
}

}  // namespace

void RicePut(int32_t v, unsigned k, BitWriter& w) { PutOne(v, k > 31 ? 31 : k, w); }

int32_t RiceGet(unsigned k, BitReader& r) { return GetOne(k > 31 ? 31 : k, r); }

namespace {

inline void StoreBigEndian64(uint8_t* p, uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
#else
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
#endif
}

// Fast mode: the codes collect in the low `bits` bits of a 64-bit
// accumulator that starts with the used bits of the current byte. After each
// code (or pair of codes) the accumulator's bits are stored as eight bytes,
// zeros after the last bit (which keeps the writer's invariant), and the
// position moves on by the whole bytes among them: no test on how many bits
// are pending, so no branch that follows the code lengths. A short code is at
// most 32 bits and moves the position at most 4 bytes, so `safe` codes fit.
struct FastRun {
  uint8_t* cur;
  unsigned bits;  // pending bits in acc, 0..7 between codes
  uint64_t acc;

  // len + bits at most 64, code < 2^len
  void Put(uint64_t code, unsigned len) {
    acc = (acc << len) | code;
    bits += len;
    StoreBigEndian64(cur, acc << (64 - bits));
    cur += bits >> 3;
    bits &= 7;
  }
};

// The prefix length q of v's code; the k bits behind the terminating zero go
// to *rest (lowMask: the low k - 1 bits, 0 where k = 0).
inline uint64_t Split(int32_t x, unsigned k, uint32_t signBit, uint32_t lowMask, uint32_t* rest) {
  const uint32_t neg = x < 0 ? ~0u : 0u;
  const uint32_t u = static_cast<uint32_t>(x) ^ neg;
  *rest = (~neg & signBit) | (u & lowMask);
  return k ? u >> (k - 1) : 2 * static_cast<uint64_t>(u) + (neg & 1u);
}

// The portable writer codes one value at a time.
struct NoWideCodes {
  static constexpr bool kUsed = false;
  explicit NoWideCodes(unsigned) {}
  bool Put(const int32_t*, FastRun&) const { return false; }
};

#if ORVANE_ISA_VARIANTS
// Eight codes at a time where all are at most 28 bits: the codes and their
// lengths are made in vector lanes and joined in pairs (at most 56 bits), so
// the accumulator takes four pieces. False (nothing written) where a code is
// longer, or where k > 27.
struct WideCodes {
  static constexpr bool kUsed = true;
  __m128i shift;
  __m256i signBit, lowMask, k1, limit;
  bool fold;

  ORVANE_TARGET_X86V3 explicit WideCodes(unsigned k) {
    shift = _mm_cvtsi32_si128(k ? static_cast<int>(k - 1) : 0);
    signBit = _mm256_set1_epi32(k ? static_cast<int>(1u << (k - 1)) : 0);
    lowMask = _mm256_set1_epi32(k ? static_cast<int>((1u << (k - 1)) - 1u) : 0);
    k1 = _mm256_set1_epi32(static_cast<int>(k + 1));
    // q at most 27 - k: at most 28 bits (the writer uses no groups for k > 27)
    limit = _mm256_set1_epi32(k <= 27 ? static_cast<int>(27 - k) : 0);
    fold = k == 0;
  }

  ORVANE_TARGET_X86V3 bool Put(const int32_t* v, FastRun& run) const {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v));
    const __m256i neg = _mm256_srai_epi32(x, 31);
    const __m256i u = _mm256_xor_si256(x, neg);
    const __m256i q = fold ? _mm256_xor_si256(_mm256_slli_epi32(x, 1), neg) : _mm256_srl_epi32(u, shift);
    const __m256i fits = _mm256_cmpeq_epi32(_mm256_max_epu32(q, limit), limit);
    if (_mm256_movemask_epi8(fits) != -1) return false;
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i rest = _mm256_or_si256(_mm256_andnot_si256(neg, signBit), _mm256_and_si256(u, lowMask));
    const __m256i code = _mm256_or_si256(_mm256_sllv_epi32(_mm256_sub_epi32(_mm256_sllv_epi32(one, q), one), k1), rest);
    const __m256i len = _mm256_add_epi32(q, k1);
    // 64-bit lanes: the first value's code in front of the second's
    const __m256i low = _mm256_set1_epi64x(0xFFFFFFFF);
    const __m256i lenSecond = _mm256_srli_epi64(len, 32);
    const __m256i pair = _mm256_or_si256(_mm256_sllv_epi64(_mm256_and_si256(code, low), lenSecond),
                                         _mm256_srli_epi64(code, 32));
    const __m256i pairLen = _mm256_add_epi64(_mm256_and_si256(len, low), lenSecond);
    alignas(32) uint64_t c[4], l[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(c), pair);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l), pairLen);
    for (int j = 0; j < 4; ++j) run.Put(c[j], static_cast<unsigned>(l[j]));
    return true;
  }
};
#endif

template <typename Wide>
ORVANE_KERNEL_BODY uint64_t PutBlockBody(const int32_t* v, unsigned k, int count, BitWriter& w) {
  if (k > 31) k = 31;
  const uint64_t before = BitsWritten(w);
  const uint32_t signBit = k ? 1u << (k - 1) : 0u;
  const uint32_t lowMask = k ? signBit - 1u : 0u;
  const Wide wide(k);
  const bool useWide = Wide::kUsed && k <= 27;
  int i = 0;
  while (i < count) {
    const ptrdiff_t room = w.end - w.cur;
    const int64_t safe = room >= 16 ? (room - 8) / 4 : 0;
    if (safe == 0) {  // near the end of the buffer
      PutOne(v[i++], k, w);
      continue;
    }
    const int stop = static_cast<int>(count - i < safe ? count : i + safe);
    FastRun run{w.cur, w.bitPos, static_cast<uint64_t>(*w.cur >> (8 - w.bitPos))};
    while (i < stop) {
      if (useWide)
        while (i + 8 <= stop && wide.Put(v + i, run)) i += 8;
      // one at a time up to the next group of eight, or to a long code
      const int end = useWide && stop - i > 8 ? i + 8 : stop;
      bool longCode = false;
      for (; i < end; ++i) {
        uint32_t rest;
        const uint64_t q = Split(v[i], k, signBit, lowMask, &rest);
        if (q + k >= 32) {
          longCode = true;
          break;
        }
        run.Put((((uint64_t{1} << q) - 1u) << (k + 1)) | rest, static_cast<unsigned>(q) + 1 + k);
      }
      if (longCode) break;
    }
    w.cur = run.cur;
    w.bitPos = run.bits;
    if (i < count) PutOne(v[i++], k, w);  // a long code, or the next one after `safe`
  }
  return BitsWritten(w) - before;
}

uint64_t PutBlockPortable(const int32_t* v, unsigned k, int count, BitWriter& w) {
  return PutBlockBody<NoWideCodes>(v, k, count, w);
}

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_X86V3 uint64_t PutBlockX86V3(const int32_t* v, unsigned k, int count, BitWriter& w) {
  return PutBlockBody<WideCodes>(v, k, count, w);
}
#endif

}  // namespace

uint64_t RicePutBlock(const int32_t* v, unsigned k, int count, BitWriter& w) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaX86V3) return PutBlockX86V3(v, k, count, w);
#endif
  return PutBlockPortable(v, k, count, w);
}

int16_t EstimateRiceParameter(const int32_t* x, int count, int* fine) {
  if (fine) *fine = 0;
  if (count <= 0) return 0;
  // The magnitude sum is exact in 64 bits (at most 2^31 per value), so it
  // equals a floating-point sum of any precision.
  return RiceParameterFromMean(static_cast<double>(MagnitudeSum(x, count)) / count, fine);
}

int16_t RiceParameterFromMean(double m, int* fine) {
  if (fine) *fine = 0;
  if (!(m > 0.5288048725)) return 0;
  // 16 log2(1.386 m) + 8, with 23.083120654223414 = 16 / ln 2
  const int a = static_cast<int>(std::floor(23.083120654223414 * std::log(1.386 * m) + 8.0));
  if (fine) *fine = a & 15;
  return static_cast<int16_t>(a >> 4);
}
