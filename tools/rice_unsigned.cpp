/*
 * Writes and reads unsigned Rice codes, a unary quotient followed by k remainder bits.
 */
#include "tools/rice_unsigned.h"

void PutRiceUnsigned(uint32_t v, unsigned k, BitWriter& w) {
  if (k > 31) k = 31;
  PutOnes(v >> k, w);
  PutBits(0, 1, w);
  PutBits(v & ((1u << k) - 1u), k, w);
}

uint32_t GetRiceUnsigned(unsigned k, BitReader& r) {
  if (k > 31) k = 31;
  uint64_t q = 0;
  while (!r.overrun && GetBits(1, r)) ++q;
  const uint32_t low = GetBits(k, r);
  // For k = 4, a quotient above 0x0FFFFFFF would not fit after the shift.
  if (q > (0xFFFFFFFFu >> k)) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(q << k) | low;
}
