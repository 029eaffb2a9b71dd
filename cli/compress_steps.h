#pragma once
#include "cli/run_context.h"
#include "io/audio_format.h"

class AlsEncoder;

// The compression after the input analysis: options, output, encoding with
// progress or in one call, statistics, -c and the end step. Returns the exit
// status.
int CompressAnalysedInput(RunContext& ctx, AlsEncoder& enc, const AudioFormat& format);
