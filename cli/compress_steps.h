#pragma once
#include "cli/run_context.h"
#include "io/audio_format.h"

class EncodeRun;

// The compression after the input analysis, run by the library's encoding
// run (api/encode_run.h): options, output, encoding with
// progress or in one call, statistics, -c and the end step. Returns the exit
// status.
int CompressAnalysedInput(RunContext& ctx, EncodeRun& run, const AudioFormat& format);
