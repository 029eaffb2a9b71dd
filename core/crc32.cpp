#include "core/crc32.h"

#include "core/crc32_clmul.h"
#include "core/crc32_tables.h"

uint32_t UpdateCrcRef(size_t n, uint32_t crc, const uint8_t* bytes) {
  const uint32_t* table = kCrcTables.t[0];
  for (size_t i = 0; i < n; ++i) crc = table[(bytes[i] ^ crc) & 0xFFu] ^ (crc >> 8);
  return crc;
}

// By carry-less multiplication where the processor has it, then (and
// elsewhere) eight bytes per step: the running value is folded into the
// first four, and each byte's contribution is looked up in the table that
// accounts for the bytes still following it in the step.
uint32_t UpdateCrc(size_t n, uint32_t crc, const uint8_t* bytes) {
  const size_t folded = UpdateCrcClmul(n, &crc, bytes);
  bytes += folded;
  n -= folded;
  const auto& t = kCrcTables.t;
  while (n >= 8) {
    const uint32_t lo = (uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                         uint32_t(bytes[3]) << 24) ^ crc;
    crc = t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^ t[4][lo >> 24] ^
          t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
    bytes += 8;
    n -= 8;
  }
  return UpdateCrcRef(n, crc, bytes);
}
