#pragma once
#include "cli/run_context.h"

// MP4 steps of the run flows. MP4 files are not handled yet: an MP4 run is
// refused here, before any file is created. Returns 0 to go on with the run,
// or the exit status to end it with.
int CheckMp4Run(const RunContext& ctx);
