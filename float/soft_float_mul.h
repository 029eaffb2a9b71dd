#pragma once
#include <cstdint>

#include "float/float_record.h"

// The single-precision product y * a computed from the 24-bit mantissas, the
// same on every machine: the 48-bit product is cut to 24 bits with rounding
// to nearest, ties to even; a carry out of the rounding shifts once more.
// The exponent is the operands' sum adjusted for the product's length and is
// only clamped to -127 .. 128: no denormal result and no overflow to
// infinity. A zero operand gives a zero mantissa with exponent -127.
// Operands are normal or zero records.
inline FloatRecord SoftFloatMul(const FloatRecord& y, const FloatRecord& a) {
  FloatRecord r;
  r.sign = y.sign ^ a.sign;
  if (y.mantissa == 0 || a.mantissa == 0) return r;  // exponent -127, mantissa 0
  const uint64_t p = static_cast<uint64_t>(y.mantissa) * a.mantissa;
  const bool longProduct = (p >> 47) != 0;
  const unsigned drop = longProduct ? 24u : 23u;
  int32_t e = y.exponent + a.exponent + (longProduct ? 1 : 0);
  uint64_t kept = p >> drop;
  const uint64_t dropped = p & ((uint64_t(1) << drop) - 1);
  const uint64_t half = uint64_t(1) << (drop - 1);
  if ((dropped & half) && ((dropped & (half - 1)) || (kept & 1))) {
    ++kept;
    if (kept >> 24) {
      kept >>= 1;
      ++e;
    }
  }
  if (e < kZeroExponent) e = kZeroExponent;
  if (e > kSpecialExponent) e = kSpecialExponent;
  r.exponent = e;
  r.mantissa = static_cast<uint32_t>(kept);
  return r;
}
