// Fast Rice coder: whole codes in one PutBits where they fit, prefixes counted
// with a count-leading-zeros on a 64-bit look-ahead.
#include "core/rice.h"

#include <cmath>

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

uint64_t RicePutBlock(const int32_t* v, unsigned k, int count, BitWriter& w) {
  if (k > 31) k = 31;
  const uint64_t before = BitsWritten(w);
  for (int i = 0; i < count; ++i) PutOne(v[i], k, w);
  return BitsWritten(w) - before;
}

uint64_t RiceGetBlock(int32_t* v, unsigned k, int count, BitReader& r) {
  if (k > 31) k = 31;
  const uint64_t before = BitsRead(r);
  for (int i = 0; i < count; ++i) v[i] = GetOne(k, r);
  return BitsRead(r) - before;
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
