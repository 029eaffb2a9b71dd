#pragma once
#include "cli/option_lookup.h"

// Settings of -f for floating-point input.
struct FloatArguments {
  int acfMode = 1;     // 0..3
  float acfGain = 0.0f;
  int mlz = 1;         // 1: masked Lempel-Ziv coding on
};

// Reads -f# (and, for # = 6 or 7, the ACF gain in the following argument:
// "0x" and a hexadecimal 23-bit mantissa with bit 23 set, or a decimal
// number). Without -f the result is ACF mode 1 with MLZ on. Returns false
// for a missing or out-of-range number, a missing or unusable gain, or a gain
// of zero; the caller then refuses the run.
bool ParseFloatOptions(const ArgList& args, FloatArguments& out);

// Index of the argument that ParseFloatOptions takes as the ACF gain (the one
// after -f6 or -f7), or 0 when there is none: it is a value, not an option or
// a file name.
size_t FloatGainIndex(const ArgList& args);
