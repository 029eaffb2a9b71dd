#pragma once
#include <cstdint>

// Tables of the reflected IEEE 802.3 CRC-32 (polynomial 0xEDB88320), built at
// compile time. Table 0 is the classic byte table; table k gives the effect
// of a byte followed by k zero bytes, for the eight-bytes-at-a-time update.

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;

struct CrcTables {
  uint32_t t[8][256];
};

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i;
    for (int k = 0; k < 8; ++k) v = (v & 1u) ? (v >> 1) ^ kCrcPolynomial : v >> 1;
    tables.t[0][i] = v;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t prev = tables.t[k - 1][i];
      tables.t[k][i] = tables.t[0][prev & 0xFFu] ^ (prev >> 8);
    }
  return tables;
}

inline constexpr CrcTables kCrcTables = MakeCrcTables();
