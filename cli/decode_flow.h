#pragma once
#include "cli/run_context.h"

// The decompression run (-x): header, stream report (-v, -I), decoding with
// progress and the CRC verdict, and the end step. Returns the exit status.
int RunDecoding(RunContext& ctx);
