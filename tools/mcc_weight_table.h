#pragma once
#include <cstdint>

// Weights of the multi-channel taps in units of 1/128 by index: 128 (16 - i) / 10
// truncated, from 1.6 (index 0) through 0 (index 16) down to -1.5 (index 31).
constexpr int kMccWeightTableSize = 32;
extern const int32_t MccWeightTable[kMccWeightTableSize];
