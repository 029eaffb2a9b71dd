/*
 * Checks whether samples are products of one multiplier and finds the quotients. FitSample starts
 * from a float division and corrects the result against SoftFloatMul; the two tests run it over a
 * frame and store the quotients in y. After an early return of either test, y is only partly
 * filled.
 */
#include "float/acf_fit.h"

#include "float/float_record.h"
#include "float/soft_float_mul.h"

namespace {

constexpr int kMaxSteps = 8;  // the quotient is within a few units of the fit

struct Fit {
  uint32_t y = 0;       // 0: not representable
  bool exact = false;
  uint64_t diff = 0;    // mantissa difference of the product below x
};

Fit FitSample(uint32_t x, float a, const FloatRecord& ar) {
  Fit fit;
  const FloatRecord xr = RecordOf(x);
  uint32_t y = FloatBits(FloatFromBits(x) / a) & ~1u;
  if (!IsNormalWord(y)) {
    fit.diff = ~uint64_t(0);
    return fit;
  }
  FloatRecord p = SoftFloatMul(RecordOf(y), ar);
  int cmp = CompareMagnitude(p, xr);
  for (int s = 0; s < kMaxSteps && cmp < 0; ++s) {
    // A step of 2 in the bit pattern keeps the lowest mantissa bit clear.
    const uint32_t up = y + 2;
    if (!IsNormalWord(up)) break;
    const FloatRecord pu = SoftFloatMul(RecordOf(up), ar);
    const int cu = CompareMagnitude(pu, xr);
    if (cu > 0) break;  // the next one passes x: stay below
    y = up;
    p = pu;
    cmp = cu;
  }
  for (int s = 0; s < kMaxSteps && cmp > 0; ++s) {
    const uint32_t down = y - 2;
    if (!IsNormalWord(down)) break;
    y = down;
    p = SoftFloatMul(RecordOf(y), ar);
    cmp = CompareMagnitude(p, xr);
  }
  // Still above x after the last step: y stays 0 and the difference is set to its maximum.
  if (cmp > 0) {
    fit.diff = ~uint64_t(0);
    return fit;
  }
  fit.y = y;
  fit.exact = cmp == 0;
  const int32_t d = xr.exponent - p.exponent;
  // If the product lies one exponent lower, x's mantissa is doubled to align them: 0x800000
  // against 0xFFFFFF gives 0x1000000 - 0xFFFFFF = 1.
  fit.diff = d > 1 ? ~uint64_t(0) : (static_cast<uint64_t>(xr.mantissa) << d) - p.mantissa;
  return fit;
}

}  // namespace

bool AcfExactTest(const uint32_t* x, int n, uint32_t acf, uint32_t* y) {
  const float a = FloatFromBits(acf);
  const FloatRecord ar = RecordOf(acf);
  for (int i = 0; i < n; ++i) {
    if (!IsNormalWord(x[i])) {
      y[i] = 0;
      continue;
    }
    const Fit f = FitSample(x[i], a, ar);
    y[i] = f.y;
    if (!f.exact) return false;
  }
  return true;
}

int64_t AcfPartialTest(const uint32_t* x, int n, uint32_t acf, uint32_t* y) {
  const float a = FloatFromBits(acf);
  const FloatRecord ar = RecordOf(acf);
  int64_t cost = 0;
  for (int i = 0; i < n; ++i) {
    y[i] = 0;
    if (!IsNormalWord(x[i])) continue;
    const Fit f = FitSample(x[i], a, ar);
    if (!f.exact) {
      if (f.y == 0 || f.diff >> 23) {
        cost += 32;
      } else {
        // A difference of 20 has 5 bits and costs 2.
        cost += BitLength(f.diff) / 2;
        y[i] = f.y;
      }
    } else {
      y[i] = f.y;
    }
    // A completed run never costs more than 3n, so for n > 0 the value 5n tells callers that the
    // test was abandoned.
    if (cost > 32 * static_cast<int64_t>(i + 1) || cost > 3 * static_cast<int64_t>(n)) return 5 * static_cast<int64_t>(n);
  }
  return cost;
}
