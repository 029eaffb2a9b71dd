#pragma once
#include <cstdint>

// Rice code (offset, parameter) of each of the first 20 quantized PARCOR
// indices, for the coefficient tables 0, 1 and 2 of the stream header: index
// a[i] is coded as RicePut(a[i] - offset, parameter) with entry i - 1.
// Entries 5..20 of each table are unverified against the standard's text.
struct CoefCode {
  int8_t offset;
  uint8_t parameter;
};

constexpr int kCoefCodeTables = 3;
constexpr int kCoefCodeEntries = 20;

extern const CoefCode CoefCodeTable[kCoefCodeTables][kCoefCodeEntries];
