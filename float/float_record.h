#pragma once
#include <cstdint>
#include <cstring>

// A single-precision value taken apart: sign, unbiased exponent and the
// 24-bit mantissa with its hidden bit. Zero and denormal values carry the
// exponent -127 and their raw 23-bit field; infinities and NaNs 128 and
// their raw field. Products of the float coding keep their exponent here
// without being limited to the range of a stored float.
// A float's bit pattern and back.
inline uint32_t FloatBits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}
inline float FloatFromBits(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

constexpr int32_t kZeroExponent = -127;
constexpr int32_t kSpecialExponent = 128;

struct FloatRecord {
  uint32_t sign = 0;      // 0 or 1
  int32_t exponent = -127;
  uint32_t mantissa = 0;
};

inline FloatRecord RecordOf(uint32_t word) {
  FloatRecord r;
  r.sign = word >> 31;
  const uint32_t field = (word >> 23) & 0xFFu;
  const uint32_t m = word & 0x7FFFFFu;
  if (field == 0) {
    r.exponent = kZeroExponent;
    r.mantissa = m;
  } else if (field == 0xFFu) {
    r.exponent = kSpecialExponent;
    r.mantissa = m;
  } else {
    r.exponent = static_cast<int32_t>(field) - 127;
    r.mantissa = m | 0x800000u;
  }
  return r;
}

// The bit pattern of a record: sign, exponent field (exponent + 127, low 8
// bits) and the low 23 mantissa bits. Inverse of RecordOf for every pattern.
uint32_t WordOf(const FloatRecord& r);

inline bool IsNormal(const FloatRecord& r) { return r.exponent > kZeroExponent && r.exponent < kSpecialExponent; }
inline bool IsNormalWord(uint32_t w) {
  const uint32_t e = (w >> 23) & 0xFFu;
  return e != 0 && e != 0xFFu;
}

// Bit length of v (0 for 0).
inline int BitLength(uint64_t v) { return v ? 64 - __builtin_clzll(v) : 0; }

// y = I / 2^23 for an integer part I, exactly (0 for I = 0).
inline FloatRecord IntPartRecord(int32_t i) {
  FloatRecord r;
  if (i == 0) return r;
  r.sign = i < 0 ? 1u : 0u;
  const uint32_t mag = i < 0 ? 0u - static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
  const int b = BitLength(mag);
  r.mantissa = b <= 24 ? mag << (24 - b) : mag >> (b - 24);
  r.exponent = b - 24;
  return r;
}

// Compares |a| and |b| of normal (or zero) records: -1, 0 or 1.
inline int CompareMagnitude(const FloatRecord& a, const FloatRecord& b) {
  if (a.mantissa == 0 || b.mantissa == 0) return (a.mantissa != 0) - (b.mantissa != 0);
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  if (a.mantissa != b.mantissa) return a.mantissa < b.mantissa ? -1 : 1;
  return 0;
}
