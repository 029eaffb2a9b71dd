#include "float/float_shift.h"

#include <algorithm>
#include <vector>

#include "float/float_constants.h"
#include "float/float_record.h"

namespace {

constexpr int kWindow = 24;

// One above the largest exponent of the normal values, at most 127;
// kZeroExponent when there is none.
int WindowTop(const uint32_t* v, int n) {
  int emax = kZeroExponent;
  for (int i = 0; i < n; ++i)
    if (IsNormalWord(v[i])) emax = std::max(emax, static_cast<int>((v[i] >> 23) & 0xFFu) - 127);
  if (emax == kZeroExponent) return emax;
  return std::min(emax + 1, kShiftMax);
}

}  // namespace

ShiftChoice FloatShift(const uint32_t* v, int n, int previousShift, bool multiplier) {
  ShiftChoice c;
  const int top = WindowTop(v, n);
  if (top == kZeroExponent) return c;
  const int low = top - (kWindow - 1);
  // Bit k of aligned[i] is value i's bit at position low + k.
  std::vector<uint32_t> aligned;
  aligned.reserve(static_cast<size_t>(n));
  uint32_t any = 0;
  for (int i = 0; i < n; ++i) {
    if (!IsNormalWord(v[i])) continue;
    const FloatRecord r = RecordOf(v[i]);
    const int drop = top - r.exponent;  // 0 only for an exponent of 127
    const uint32_t a = drop >= 32 ? 0u : r.mantissa >> drop;
    aligned.push_back(a);
    any |= a;
  }
  const auto countAt = [&aligned](int k) {
    int count = 0;
    for (uint32_t a : aligned) count += static_cast<int>((a >> k) & 1u);
    return count;
  };
  const int need = std::max(1, n / 16);
  const int first = __builtin_ctz(any);  // the largest value has bits in the window
  int p = first;
  while (p < kWindow && countAt(p) < need) ++p;
  if (p == kWindow) p = first;
  if (multiplier && countAt(0) >= need) c.refused = true;
  int shift = std::clamp(low + p + 23, kShiftMin, kShiftMax);
  if (!multiplier && previousShift - shift >= 1 && previousShift - shift <= 4) shift = previousShift;
  c.shift = shift;
  return c;
}

int GainShift(const uint32_t* y, int n, float gain) {
  const int top = WindowTop(y, n);
  if (top == kZeroExponent) return 0;
  const uint32_t g = FloatBits(gain);
  const int gainTop = IsNormalWord(g) ? static_cast<int>((g >> 23) & 0xFFu) - 127 + 1 : kZeroExponent;
  return std::clamp(gainTop > top && top - 1 < 1 ? gainTop : top, kShiftMin, kShiftMax);
}
