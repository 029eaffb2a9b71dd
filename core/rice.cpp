// Fast Rice coder: whole codes in one PutBits where they fit, prefixes counted
// with a count-leading-zeros on a 64-bit look-ahead.
#include "core/rice.h"

#include <cmath>
#include <cstring>

#include "core/isa.h"
#include "io/byte_order.h"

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

inline void StoreBigEndian32(uint8_t* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
#else
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
#endif
}

// Fast mode: the codes collect in the low `bits` bits of a 64-bit
// accumulator that starts with the used bits of the current byte; whenever
// 32 bits are complete they are stored as four bytes. A short code is at most
// 32 bits, so the accumulator never holds more than 63. At the end of a run
// the rest is stored as eight bytes (zeros after the last bit, which keeps
// the writer's invariant). A code moves at most 4 bytes, so `safe` codes fit.
ORVANE_KERNEL_BODY uint64_t PutBlockBody(const int32_t* v, unsigned k, int count, BitWriter& w) {
  if (k > 31) k = 31;
  const uint64_t before = BitsWritten(w);
  const uint32_t signBit = k ? 1u << (k - 1) : 0u;
  int i = 0;
  while (i < count) {
    const ptrdiff_t room = w.end - w.cur;
    const int64_t safe = room >= 16 ? (room - 8) / 4 : 0;
    if (safe == 0) {  // near the end of the buffer
      PutOne(v[i++], k, w);
      continue;
    }
    const int stop = static_cast<int>(count - i < safe ? count : i + safe);
    uint8_t* cur = w.cur;
    unsigned bits = w.bitPos;
    uint64_t acc = static_cast<uint64_t>(*cur >> (8 - bits));
    for (; i < stop; ++i) {
      const uint32_t neg = v[i] < 0 ? ~0u : 0u;
      const uint32_t u = static_cast<uint32_t>(v[i]) ^ neg;
      uint64_t q;
      uint32_t rest;
      if (k == 0) {
        q = 2 * static_cast<uint64_t>(u) + (neg & 1u);
        rest = 0;
      } else {
        q = u >> (k - 1);
        rest = (~neg & signBit) | (u & (signBit - 1u));
      }
      if (q + k >= 32) break;  // a long code: written below
      const unsigned len = static_cast<unsigned>(q) + 1 + k;
      acc = (acc << len) | (((uint64_t{1} << q) - 1u) << (k + 1)) | rest;
      bits += len;
      if (bits >= 32) {
        bits -= 32;
        StoreBigEndian32(cur, static_cast<uint32_t>(acc >> bits));
        cur += 4;
      }
    }
    if (bits) StoreBigEndian64(cur, acc << (64 - bits));
    else *cur = 0;
    w.cur = cur + (bits >> 3);
    w.bitPos = bits & 7;
    if (i < count) PutOne(v[i++], k, w);  // a long code, or the next one after `safe`
  }
  return BitsWritten(w) - before;
}

uint64_t PutBlockPortable(const int32_t* v, unsigned k, int count, BitWriter& w) {
  return PutBlockBody(v, k, count, w);
}

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_X86V3 uint64_t PutBlockX86V3(const int32_t* v, unsigned k, int count, BitWriter& w) {
  return PutBlockBody(v, k, count, w);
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
  // equals a floating-point sum of any precision and vectorises.
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    const int64_t a = x[i];
    sum += a < 0 ? -a : a;
  }
  return RiceParameterFromMean(static_cast<double>(sum) / count, fine);
}

int16_t RiceParameterFromMean(double m, int* fine) {
  if (fine) *fine = 0;
  if (!(m > 0.5288048725)) return 0;
  // 16 log2(1.386 m) + 8, with 23.083120654223414 = 16 / ln 2
  const int a = static_cast<int>(std::floor(23.083120654223414 * std::log(1.386 * m) + 8.0));
  if (fine) *fine = a & 15;
  return static_cast<int16_t>(a >> 4);
}
