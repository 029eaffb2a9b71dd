#pragma once
#include "cli/run_context.h"

// The decompression run (-x): header, stream report (-v, -I), decoding with
// progress and the CRC verdict, and the end step. Returns the exit status.
// With --test the stream is decoded without an output: exit 0 when it is
// intact, 2 for every failure.
int RunDecoding(RunContext& ctx);
