/*
 * Chooses the integer parts for a given shift. Without a multiplier they are the scaled samples,
 * truncated; with one, the scaled quotient is only a first guess, corrected against the product
 * PartValue gives, while a running cost decides whether the multiplier pays.
 */
#include "float/integer_parts.h"

#include "float/float_constants.h"
#include "float/float_record.h"
#include "float/float_split.h"

namespace {

constexpr int kMaxSteps = 4;

// |value| * 2^(23 - shift) truncated, for a normal record; saturates at 2^24.
uint32_t ScaledMagnitude(const FloatRecord& r, int shift) {
  const int t = r.exponent - shift;
  if (t >= 1) return 1u << 24;
  // A mantissa below 2^24 is gone long before this, but a shift by 32 or more would be undefined.
  if (t <= -32) return 0;
  return t >= 0 ? r.mantissa << t : r.mantissa >> -t;
}

// Is E(I) * 2^shift above |x|?
bool Exceeds(uint32_t mag, uint32_t sign, const FloatRecord& a, int shift, const FloatRecord& x) {
  const int32_t i = sign ? -static_cast<int32_t>(mag) : static_cast<int32_t>(mag);
  FloatRecord e = PartValue(i, true, a);
  e.exponent += shift;
  return CompareMagnitude(e, x) > 0;
}

}  // namespace

void PlainIntegerParts(const uint32_t* x, int n, int shift, int32_t* intPart) {
  for (int i = 0; i < n; ++i) {
    intPart[i] = 0;
    if (!IsNormalWord(x[i])) continue;
    const FloatRecord r = RecordOf(x[i]);
    const uint32_t mag = ScaledMagnitude(r, shift);
    if (r.sign) {
      // The range is that of a 24-bit signed number, so 2^23 fits only with a minus sign.
      if (mag <= uint32_t(1) << 23) intPart[i] = -static_cast<int32_t>(mag);
    } else if (mag <= static_cast<uint32_t>(kIntPartMax)) {
      intPart[i] = static_cast<int32_t>(mag);
    }
  }
}

bool MultiplierIntegerParts(const uint32_t* x, const uint32_t* y, int n, uint32_t acf, int shift, int32_t* intPart) {
  const FloatRecord a = RecordOf(acf);
  const uint32_t maxMag = static_cast<uint32_t>(kIntPartMax);
  int64_t cost = 0;
  for (int i = 0; i < n; ++i) {
    intPart[i] = 0;
    if (y[i] == 0) {
      if (IsNormalWord(x[i])) cost += 32;  // a sample the multiplier cannot reach goes raw
    } else {
      const FloatRecord xr = RecordOf(x[i]);
      const FloatRecord yr = RecordOf(y[i]);
      uint32_t mag = ScaledMagnitude(yr, shift);
      if (mag > maxMag) mag = maxMag;
      // Rounding in the quotient and the product can put the guess a little off, so it first steps
      // down until E no longer exceeds x, then up while the next value still does not.
      for (int s = 0; s < kMaxSteps && mag > 0 && Exceeds(mag, xr.sign, a, shift, xr); ++s) --mag;
      for (int s = 0; s < kMaxSteps && mag < maxMag && !Exceeds(mag + 1, xr.sign, a, shift, xr); ++s) ++mag;
      const int32_t v = xr.sign ? -static_cast<int32_t>(mag) : static_cast<int32_t>(mag);
      uint32_t diff;
      if (mag != 0 && DifferenceFor(x[i], PartValue(v, true, a), shift, uint64_t(1) << 23, &diff)) {
        intPart[i] = v;
        cost += BitLength(diff) / 2;
      } else {
        cost += 32;
      }
    }
    // For n = 1024 the total may not pass 3072, the tighter limit from the 129th sample on. Before
    // that the limit per sample stops early: a raw first sample already costs 32 against 24. The
    // integer parts after sample i are then left unset.
    if (cost > 24 * static_cast<int64_t>(i + 1) || cost > 3 * static_cast<int64_t>(n)) return false;
  }
  return true;
}
