#pragma once
#include <cstddef>
#include <cstdint>

// CRC-32 (core/crc32.h) by carry-less multiplication: the bytes are folded
// 64 at a time into four 128-bit remainders, which are then folded into one
// and reduced to 32 bits. Does the first n & ~15 bytes when that is at least
// 64 and the processor has the instructions (core/isa.h), updating *crc;
// returns the count done (0 when nothing was done).
size_t UpdateCrcClmul(size_t n, uint32_t* crc, const uint8_t* bytes);
