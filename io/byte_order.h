/*
 * Builds integers from single bytes with shifts, so results depend neither on the host's byte
 * order nor on the alignment of p. The 64-bit helpers are made of two 32-bit ones. Nothing checks
 * p: the caller must provide as many bytes as the value is wide.
 */
#pragma once
// Big- and little-endian integers in memory: the one set of helpers every
// layer uses for header fields, boxes and descriptors.
#include <cstdint>

inline uint16_t LoadU16BE(const uint8_t* p) { return static_cast<uint16_t>(uint32_t(p[0]) << 8 | p[1]); }
inline uint32_t LoadU24BE(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
// Widening before the shift matters: a plain uint8_t promotes to signed int, which 0x80 << 24
// would overflow.
inline uint32_t LoadU32BE(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t LoadU64BE(const uint8_t* p) { return uint64_t(LoadU32BE(p)) << 32 | LoadU32BE(p + 4); }

inline void StoreU16BE(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
// The top byte of v is dropped: 0x12345678 is stored as 34 56 78.
inline void StoreU24BE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 16);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v);
}
inline void StoreU32BE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
inline void StoreU64BE(uint8_t* p, uint64_t v) {
  StoreU32BE(p, static_cast<uint32_t>(v >> 32));
  StoreU32BE(p + 4, static_cast<uint32_t>(v));
}

inline uint16_t LoadU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | uint32_t(p[1]) << 8); }
inline uint32_t LoadU32LE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t LoadU64LE(const uint8_t* p) { return LoadU32LE(p) | uint64_t(LoadU32LE(p + 4)) << 32; }
