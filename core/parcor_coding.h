#pragma once
#include <cstdint>

#include "core/bit_reader.h"
#include "core/bit_writer.h"

// Coding of a block's quantized PARCOR indices (a[m - 1] holds the index of
// coefficient m, -64..63), by the header's coefficient table:
//  - tables 0..2: coefficients 1..20 with their own offset and parameter
//    (CoefCodeTable), 21..127 with parameter 2 and an offset of 1 on the even
//    ones, 128 onwards with parameter 1 and no offset;
//  - table 3: every index as index + 64 in 7 bits.
// Table numbers are taken modulo 4 (the header field has two bits).
void WriteParcorIndices(const int32_t* a, int P, int coefTable, BitWriter& w);

// Reads P indices. Decoded indices are clamped to -64..63, so that damaged
// input can never index a coefficient table out of range.
void ReadParcorIndices(int32_t* a, int P, int coefTable, BitReader& r);
