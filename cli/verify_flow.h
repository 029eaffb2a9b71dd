#pragma once
#include "cli/run_context.h"

class AlsEncoder;

// Check of -c: closes the encoder's files, decodes the stream just written
// without an output file and compares the CRC. Returns 0 when the stream
// decodes correctly, 1 when it does not (the message is printed), or the
// negated exit status when the check could not run at all.
int VerifyEncoding(RunContext& ctx, AlsEncoder& enc);
