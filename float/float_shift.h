#pragma once
#include <cstdint>

// Where the integer part's lowest bit sits: the shift s makes
// I = value * 2^(23 - s), so that I's lowest bit weighs 2^(s - 23).
struct ShiftChoice {
  int shift = 0;         // -127 .. 127
  bool refused = false;  // with a multiplier: y needs all 24 bits, drop it
};

// Histogram rule over the normal values v[0..n) (float patterns: x without
// a multiplier, y = x / A with one). The top of the window is one above the
// largest exponent (so every |I| stays below 2^23); over the window's 24
// positions count the samples with a 1 at each position; from the lowest
// position with any count, the first whose count reaches n/16 (at least 1;
// the first with any count when none does) is the integer part's lowest bit
// P, and the shift is P + 23. Without a multiplier a previous shift 1 to 4
// above that is kept (it saves sending a new one). With a multiplier it is
// refused when the window's lowest position already reaches n/16. No normal
// value: shift 0.
ShiftChoice FloatShift(const uint32_t* v, int n, int previousShift, bool multiplier);

// Mode 3 with a negative gain: no histogram; the shift is the top of y's
// window, or the gain's when that is higher and y's is below 1.
int GainShift(const uint32_t* y, int n, float gain);
