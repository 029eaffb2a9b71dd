/*
 * Codes indices one after another, with reader and writer taking offset and parameter from the
 * same CodeFor. Both therefore need the same P and table number to stay in step in the bit stream.
 */
#include "core/parcor_coding.h"

#include "core/coef_code_table.h"
#include "core/rice.h"

namespace {

struct IndexCode {
  int32_t offset;
  unsigned parameter;
};

// Offset and parameter of coefficient i (1-based) in table t (0..2).
inline IndexCode CodeFor(int i, int t) {
  if (i <= kCoefCodeEntries) {
    const CoefCode& c = CoefCodeTable[t][i - 1];
    return {c.offset, c.parameter};
  }
  if (i <= 127) return {(i - 1) & 1, 2};
  return {0, 1};
}

inline int32_t ClampIndex(int64_t v) { return v < -64 ? -64 : v > 63 ? 63 : static_cast<int32_t>(v); }

}  // namespace

void WriteParcorIndices(const int32_t* a, int P, int coefTable, BitWriter& w) {
  const int t = coefTable & 3;
  if (t == 3) {
    // -64 becomes 0 and 63 becomes 127, filling the 7 bits exactly.
    for (int m = 0; m < P; ++m) PutBits(static_cast<uint32_t>(a[m] + 64) & 0x7Fu, 7, w);
    return;
  }
  for (int m = 0; m < P; ++m) {
    const IndexCode c = CodeFor(m + 1, t);
    RicePut(a[m] - c.offset, c.parameter, w);
  }
}

void ReadParcorIndices(int32_t* a, int P, int coefTable, BitReader& r) {
  const int t = coefTable & 3;
  if (t == 3) {
    for (int m = 0; m < P; ++m) a[m] = static_cast<int32_t>(GetBits(7, r)) - 64;
    return;
  }
  for (int m = 0; m < P; ++m) {
    const IndexCode c = CodeFor(m + 1, t);
    // The offset is added in 64 bits, so an extreme decoded value cannot wrap around before it is
    // clamped.
    a[m] = ClampIndex(static_cast<int64_t>(RiceGet(c.parameter, r)) + c.offset);
  }
}
