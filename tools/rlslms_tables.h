#pragma once
#include <cstdint>

#include "tools/rlslms_params.h"

// Built-in parameter sets of the RLS-LMS cascade and the code tables of its
// block fields (data in tools/rlslms_tables.cpp).

constexpr int kRlsLmsRateClasses = 3;
constexpr int kRlsLmsModes = 4;
constexpr int32_t kRlsLmsSigmaUnit = 16777;   // about 0.001 in units of 2^-24

// RlsLmsModeTable[rate class][mode - 1].
extern const RlsLmsParams RlsLmsModeTable[kRlsLmsRateClasses][kRlsLmsModes];

// The lighter set the encoder switches to after a block grew too large: no RLS
// stage, one LMS stage of order 8.
extern const RlsLmsParams RlsLmsFallbackParams;

// 5-bit codes of the LMS orders and step sizes, code 0 first.
extern const int16_t LmsOrderTable[32];
extern const int16_t LmsMuTable[32];
