#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "float/float_constants.h"

// The string dictionary of the masked Lempel-Ziv coder, indexed by code:
// string c is string parent[c] followed by the byte last[c], length[c] bytes
// long. Codes below 258 stand for themselves (single bytes, and the reset
// and freeze codes); strings at and above the next free code are never read.
struct MlzStrings {
  std::vector<int32_t> parent;
  std::vector<uint8_t> last;
  std::vector<int32_t> length;

  MlzStrings() : parent(MLZ_HASH_SIZE, -1), last(MLZ_HASH_SIZE, 0), length(MLZ_HASH_SIZE, 0) {}
};

// The top s bits of b, the rest 0 (all of b for s = 0): the byte a string is
// looked up by in column s of the encoder's index.
inline uint8_t MlzSlotByte(uint8_t b, int s) { return s == 0 ? b : static_cast<uint8_t>(b & (0xFF00u >> s)); }

// Column of the index for a byte with `validBits` valid top bits: 0 for 8.
inline int MlzColumn(int validBits) { return validBits >= 8 ? 0 : validBits; }
