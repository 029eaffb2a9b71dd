#pragma once
#include <cstdint>

#include "core/bit_reader.h"
#include "core/bit_writer.h"

// Unsigned Rice code: v >> k one-bits, a zero-bit, then the k low bits of v
// (most significant first; none for k = 0). k is 0..31.
void PutRiceUnsigned(uint32_t v, unsigned k, BitWriter& w);

// Reads one code. A prefix that runs to the end of the reader's buffer ends
// there (damaged input); a value too large for 32 bits saturates.
uint32_t GetRiceUnsigned(unsigned k, BitReader& r);
