#pragma once
#include <cstdint>

// Integer helpers of the RLS-LMS cascade. Everything the cascade computes is
// taken modulo 2^32 or 2^64 (products and sums wrap instead of overflowing),
// and shift counts outside 0..63 have one fixed result, so that encoder and
// decoder agree bit for bit on any input.

// Number of significant bits of v: 0 for 0, 1 for 1, 64 for 2^63.
inline int BitLength64(uint64_t v) { return v ? 64 - __builtin_clzll(v) : 0; }

// |v| as an unsigned value (2^63 for INT64_MIN).
inline uint64_t Abs64(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
inline int64_t Add64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t Sub64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t Mul64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// v * 2^n for any n: a left shift (modulo 2^64) for n >= 0, an arithmetic
// right shift for n < 0. A left shift by 64 or more gives 0, a right shift by
// 64 or more the sign (0 or -1): the values a shift by 63 would tend to.
inline int64_t MulPow2(int64_t v, int n) {
  if (n >= 0) return n >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(v) << n);
  return n <= -64 ? (v < 0 ? -1 : 0) : v >> -n;
}

// Division truncating toward zero; a zero divisor gives 0 and INT64_MIN / -1
// wraps to INT64_MIN.
inline int64_t Div64(int64_t a, int64_t b) {
  if (b == 0) return 0;
  if (b == -1) return static_cast<int64_t>(0 - static_cast<uint64_t>(a));
  return a / b;
}
