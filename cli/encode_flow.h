#pragma once
#include "cli/run_context.h"

// The compression run: names, input analysis (and -I), options, encoding with
// progress and statistics, verification (-c) and the end step. Returns the
// exit status.
int RunEncoding(RunContext& ctx);
