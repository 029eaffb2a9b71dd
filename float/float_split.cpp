/*
 * Splits float words into integer parts and differences, and joins them again. FloatSplit asks
 * DifferenceFor for each sample's difference, which is accepted only after RebuildWord, the
 * routine FloatReconstruct also uses, has given back the same word; other samples are stored
 * whole.
 */
#include "float/float_split.h"

#include "float/soft_float_mul.h"

FloatRecord PartValue(int32_t i, bool multiplier, const FloatRecord& a) {
  const FloatRecord y = IntPartRecord(i);
  return multiplier ? SoftFloatMul(y, a) : y;
}

uint32_t RebuildWord(const FloatRecord& e, uint32_t diff, int shift) {
  uint64_t m = static_cast<uint64_t>(e.mantissa) + diff;
  int32_t ex = e.exponent;
  while (m > 0xFFFFFFu) {
    m >>= 1;
    ++ex;
  }
  // A zero record must keep its exponent of -127: with a shift of 5 added, the word would be a
  // normal number instead of zero.
  if (m) ex += shift;
  FloatRecord r;
  r.sign = e.sign;
  r.exponent = ex;
  r.mantissa = static_cast<uint32_t>(m);
  return WordOf(r);
}

bool DifferenceFor(uint32_t x, const FloatRecord& e, int shift, uint64_t cap, uint32_t* diff) {
  const FloatRecord xr = RecordOf(x);
  if (!IsNormal(xr) || e.mantissa == 0 || xr.sign != e.sign) return false;
  const int32_t d = (xr.exponent - shift) - e.exponent;
  if (d < 0 || d > 1) return false;  // two places above E needs more than 24 bits
  // When x lies one exponent above E, its mantissa is doubled to E's scale: 0x800000 against
  // 0xFFFFFF gives 0x1000000 and a difference of 1, and RebuildWord halves the sum back to
  // 0x800000.
  const uint64_t aligned = static_cast<uint64_t>(xr.mantissa) << d;
  if (aligned < e.mantissa || aligned - e.mantissa >= cap) return false;
  const uint32_t v = static_cast<uint32_t>(aligned - e.mantissa);
  if (RebuildWord(e, v, shift) != x) return false;
  *diff = v;
  return true;
}

void FloatSplit(FloatChannelFrame& f, const uint32_t* x, int32_t* intPart, int n) {
  const bool mult = HasMultiplier(f.acf);
  const FloatRecord a = RecordOf(f.acf);
  const int shift = f.shiftCode - kShiftCodeBias;
  uint32_t all = 0;
  for (int i = 0; i < n; ++i) {
    const int32_t v = intPart[i];
    uint32_t diff = 0;
    bool ok = false;
    if (v != 0 && v >= kIntPartMin && v <= kIntPartMax) {
      const uint8_t room = IntPartRoom(v);
      const uint64_t cap = uint64_t(1) << (mult ? 23 : room);
      ok = DifferenceFor(x[i], PartValue(v, mult, a), shift, cap, &diff);
      if (ok) f.room[static_cast<size_t>(i)] = room;
    }
    if (ok) {
      f.slot[static_cast<size_t>(i)] = diff;
      all |= diff;
    } else {
      // This changes the caller's array, and the changed values are the ones to code: the reader
      // knows a raw sample only by I = 0.
      intPart[i] = 0;
      f.slot[static_cast<size_t>(i)] = x[i];
      f.room[static_cast<size_t>(i)] = kRawRoom;
    }
  }
  // The OR has the same top bit as the largest difference: 0x300 needs 2 bytes. Raw words are not
  // part of it.
  f.byteCount = all >> 16 ? 3 : all >> 8 ? 2 : all ? 1 : 0;
}

void FloatReconstruct(const FloatChannelFrame& f, const int32_t* intPart, int n, uint32_t* x) {
  const bool mult = HasMultiplier(f.acf);
  const FloatRecord a = RecordOf(f.acf);
  const int shift = f.shiftCode - kShiftCodeBias;
  for (int i = 0; i < n; ++i) {
    const int32_t v = intPart[i];
    x[i] = v == 0 ? f.slot[static_cast<size_t>(i)]
                  : RebuildWord(PartValue(v, mult, a), f.slot[static_cast<size_t>(i)], shift);
  }
}
