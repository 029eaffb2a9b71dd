/*
 * Sets up and closes the bit writer; after FinishBits its null pointers make a further PutBits set
 * overflow instead of writing.
 */
#include "core/bit_writer.h"

void InitBits(uint8_t* buffer, size_t size, int clearFirst, BitWriter& w) {
  w.start = buffer;
  w.cur = buffer;
  w.end = buffer + size;
  w.bitPos = 0;
  w.overflow = false;
  if (clearFirst && size > 0) buffer[0] = 0;
}

size_t FinishBits(BitWriter& w) {
  const size_t n = static_cast<size_t>(w.cur - w.start) + (w.bitPos ? 1 : 0);
  w.start = w.cur = w.end = nullptr;
  w.bitPos = 0;
  return n;
}
