#pragma once
#include "cli/run_context.h"

class EncodeRun;

// Check of -c: closes the encoding run's files, decodes the stream just
// written through the C API and checks its CRC (without one: the restored
// file against the input). Returns 0 when the stream
// decodes correctly, 1 when it does not (the message is printed), or the
// negated exit status when the check could not run at all.
int VerifyEncoding(RunContext& ctx, EncodeRun& run);
