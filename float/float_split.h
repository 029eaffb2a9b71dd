#pragma once
#include <cstdint>

#include "float/float_frame.h"
#include "float/float_record.h"

// Splitting a float sample x into its integer part I and the rest, and
// joining them again. A sample stands for
//   E = I / 2^23 (no multiplier) or SoftFloatMul(I / 2^23, A),
// and x is rebuilt from E's mantissa plus the difference, with E's exponent
// plus the channel's shift. Samples with I = 0 are raw: their word is kept.

// E for an integer part I (not 0).
FloatRecord PartValue(int32_t i, bool multiplier, const FloatRecord& a);

// x rebuilt from E, the difference and the shift: M = mantissa + difference,
// halved (exponent + 1) while above 24 bits, exponent + shift.
uint32_t RebuildWord(const FloatRecord& e, uint32_t diff, int shift);

// The difference that rebuilds x from E and the shift, if there is one below
// `cap`; false when x is not normal, has the other sign, lies below E or too
// far above it.
bool DifferenceFor(uint32_t x, const FloatRecord& e, int shift, uint64_t cap, uint32_t* diff);

// Encoder, per channel and frame, after the analysis has chosen f.acf,
// f.shiftCode and the integer parts I[0..n): fills the slots and rooms and
// the byte count u. A sample whose I cannot rebuild x exactly within the
// difference bits the syntax gives it (24 - bit length of |I| without a
// multiplier, 23 with one), or whose I is outside -2^23 .. 2^23 - 1, gets
// I := 0 and becomes raw; so every float pattern survives.
void FloatSplit(FloatChannelFrame& f, const uint32_t* x, int32_t* intPart, int n);

// Decoder, per channel and frame, after ReadFloatFrame: the float words.
void FloatReconstruct(const FloatChannelFrame& f, const int32_t* intPart, int n, uint32_t* x);
