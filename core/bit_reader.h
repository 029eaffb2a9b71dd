#pragma once
#include <cstddef>
#include <cstdint>

#include "io/byte_order.h"

// Most-significant-bit-first bit reader over a caller's buffer.
//
// The reader is bounded: it never reads a byte at or past `end`. Bits past the
// end read as zero, and `cur` stops at `end` (setting `overrun`), so a damaged
// stream cannot make a parser read outside its buffer; the wrong samples it
// yields are caught by the CRC.
struct BitReader {
  const uint8_t* start = nullptr;
  const uint8_t* cur = nullptr;
  const uint8_t* end = nullptr;
  unsigned bitPos = 0;
  bool overrun = false;
};

void InitBits(const uint8_t* buffer, size_t size, BitReader& r);

namespace bitreader_detail {
// Next 64 bits of the stream, left-aligned, zeros past the end (slow path).
uint64_t PeekSlow(const BitReader& r);
}  // namespace bitreader_detail

// The next 64 unread bits, the first one in bit 63 (bitPos already applied:
// only 64 - bitPos of them are guaranteed; callers use at most 57).
inline uint64_t PeekBits64(const BitReader& r) {
  if (r.end - r.cur >= 8) {
    return LoadU64BE(r.cur) << r.bitPos;
  }
  return bitreader_detail::PeekSlow(r);
}

// Consumes n bits.
inline void SkipBits(uint64_t n, BitReader& r) {
  const uint64_t t = r.bitPos + n;
  const uint64_t bytes = t >> 3;
  if (bytes > static_cast<uint64_t>(r.end - r.cur)) {
    r.cur = r.end;
    r.bitPos = 0;
    r.overrun = true;
    return;
  }
  r.cur += bytes;
  r.bitPos = static_cast<unsigned>(t & 7);
  if (r.cur == r.end && r.bitPos) {
    r.bitPos = 0;
    r.overrun = true;
  }
}

// Value of the next n bits (0..32), most significant first. n = 0 returns 0.
inline uint32_t GetBits(unsigned n, BitReader& r) {
  if (n == 0) return 0;
  const uint64_t v = PeekBits64(r) >> (64 - n);
  SkipBits(n, r);
  return static_cast<uint32_t>(v);
}

// Moves the position back by n bits (not before start).
void UngetBits(uint64_t n, BitReader& r);

// Number of bits consumed since InitBits.
inline uint64_t BitsRead(const BitReader& r) {
  return static_cast<uint64_t>(r.cur - r.start) * 8u + r.bitPos;
}

// Bytes touched since init (cur - start, plus one for a partial byte); then
// clears the reader.
size_t FinishBits(BitReader& r);
