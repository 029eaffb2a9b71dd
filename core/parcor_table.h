#pragma once
#include <cstdint>

#include "core/format_limits.h"

// Fixed-point constants of short-term prediction.
constexpr int kCoefPrecision = 20;        // Q: fractional bits of PARCOR and direct-form coefficients
constexpr int kParcorIndexMin = -64;      // range of a quantized PARCOR index
constexpr int kParcorIndexMax = 63;

// Companded values of the first two PARCOR coefficients, Q = 20.
// The entry for quantized index a (-64..63) is ParcorTable[a + 64] and equals
// 32 * (2a + 129)^2 - 2^20, i.e. (((a + 0.5) / 64 + 1)^2 / 2 - 1) * 2^20.
extern const int32_t ParcorTable[128];
