#pragma once
#include <cstdint>

// Middle-tap gains of long-term prediction in units of 1/128, selected by the
// tap's index 0..15.
constexpr int kLtpGainTableSize = 16;
extern const int32_t LtpGainTable[kLtpGainTableSize];
