#pragma once
#include <cstddef>
#include <cstdint>

// Most-significant-bit-first bit packer over a caller's buffer.
//
// Invariant: the bits of *cur at and after bitPos are zero. Every PutBits
// touches five bytes (the current one and four ahead), so a buffer needs four
// spare bytes after the last byte that will hold data. The writer is bounded:
// a write that would touch a byte at or past `end` is dropped and sets
// `overflow`, so a caller that sized the buffer too small can grow it and
// write again instead of corrupting memory.
struct BitWriter {
  uint8_t* start = nullptr;
  uint8_t* cur = nullptr;
  uint8_t* end = nullptr;
  unsigned bitPos = 0;
  bool overflow = false;
};

// Starts writing at `buffer` (of `size` bytes). clearFirst != 0 zeroes the
// first byte, which establishes the invariant; writers always pass 1.
void InitBits(uint8_t* buffer, size_t size, int clearFirst, BitWriter& w);

// Appends the low n bits (0..32) of value, most significant first. The value
// must fit in n bits.
inline void PutBits(uint32_t value, unsigned n, BitWriter& w) {
  if (w.end - w.cur < 5) {
    w.overflow = true;
    return;
  }
  const unsigned t = w.bitPos + n;  // at most 39
  const uint64_t v = static_cast<uint64_t>(value) << (40 - t);
  uint8_t* p = w.cur;
  p[0] |= static_cast<uint8_t>(v >> 32);
  p[1] = static_cast<uint8_t>(v >> 24);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 8);
  p[4] = static_cast<uint8_t>(v);
  w.cur += t >> 3;
  w.bitPos = t & 7;
}

// Appends the low 8 bits of value; returns 8.
inline int PutByte(int value, BitWriter& w) {
  PutBits(static_cast<uint32_t>(value) & 0xFFu, 8, w);
  return 8;
}

// Appends `count` one-bits (any count), in chunks of up to 32.
inline void PutOnes(uint64_t count, BitWriter& w) {
  while (count >= 32) {
    PutBits(0xFFFFFFFFu, 32, w);
    if (w.overflow) return;
    count -= 32;
  }
  if (count) PutBits((1u << count) - 1u, static_cast<unsigned>(count), w);
}

// Number of bits written since InitBits.
inline uint64_t BitsWritten(const BitWriter& w) {
  return static_cast<uint64_t>(w.cur - w.start) * 8u + w.bitPos;
}

// Bytes touched since init (cur - start, plus one for a partial byte); then
// clears the writer.
size_t FinishBits(BitWriter& w);
