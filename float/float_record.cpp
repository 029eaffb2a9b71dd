/*
 * Packs a record into a float's word; the mask drops the hidden bit.
 */
#include "float/float_record.h"

uint32_t WordOf(const FloatRecord& r) {
  const uint32_t field = static_cast<uint32_t>(r.exponent + 127) & 0xFFu;
  return (r.sign << 31) | (field << 23) | (r.mantissa & 0x7FFFFFu);
}
