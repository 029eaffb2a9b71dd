#pragma once
#include <cstddef>
#include <cstdint>

// CRC-32 over the PCM audio bytes (reflected IEEE 802.3, as zip and PNG use).
// Start with kCrcStart, feed the bytes in file order, and complement the
// running value at the end: "abc" gives 0x352441C2.

constexpr uint32_t kCrcStart = 0xFFFFFFFFu;

// Running value after `n` more bytes.
uint32_t UpdateCrc(size_t n, uint32_t crc, const uint8_t* bytes);

// The same, one byte at a time through the byte table: the reference the
// fast version is checked against.
uint32_t UpdateCrcRef(size_t n, uint32_t crc, const uint8_t* bytes);
