/*
 * Sets up, rewinds and closes the bit reader, and builds its look-ahead bytewise when fewer than
 * eight bytes remain.
 */
#include "core/bit_reader.h"

void InitBits(const uint8_t* buffer, size_t size, BitReader& r) {
  r.start = buffer;
  r.cur = buffer;
  r.end = buffer + size;
  r.bitPos = 0;
  r.overrun = false;
}

namespace bitreader_detail {
uint64_t PeekSlow(const BitReader& r) {
  uint64_t v = 0;
  const uint8_t* p = r.cur;
  for (int i = 0; i < 8; ++i) {
    v <<= 8;
    // The shift happens even without a byte left, keeping the first unread byte on top.
    if (p < r.end) v |= *p++;
  }
  return v << r.bitPos;
}
}  // namespace bitreader_detail

void UngetBits(uint64_t n, BitReader& r) {
  const uint64_t pos = BitsRead(r);
  // Stops at the start; overrun stays set.
  const uint64_t target = n > pos ? 0 : pos - n;
  r.cur = r.start + (target >> 3);
  r.bitPos = static_cast<unsigned>(target & 7);
}

size_t FinishBits(BitReader& r) {
  const size_t n = static_cast<size_t>(r.cur - r.start) + (r.bitPos ? 1 : 0);
  r.start = r.cur = r.end = nullptr;
  r.bitPos = 0;
  return n;
}
