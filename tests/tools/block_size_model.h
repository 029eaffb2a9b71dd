#pragma once
// A stand-in for the block writer in tool tests: one Rice parameter for the
// whole residual, plus a fixed header and whatever the caller appends.
#include <cstdint>

#include "core/rice.h"

namespace tool_test {

inline uint64_t ResidualBits(const int32_t* e, int n) {
  const unsigned k = static_cast<unsigned>(EstimateRiceParameter(e, n, nullptr));
  uint64_t bits = 16;  // stands for the block's header fields
  for (int i = 0; i < n; ++i) bits += RiceCodeBits(e[i], k);
  return bits;
}

inline int64_t Bytes(uint64_t bits) { return static_cast<int64_t>((bits + 7) / 8); }

}  // namespace tool_test
