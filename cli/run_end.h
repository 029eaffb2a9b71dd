#pragma once
#include "cli/run_context.h"

// Last step of every run that got through its flow, with the flow's result k
// (0 success, else a CRC or verification failure): after a result of 0 puts
// the output in its place (the spooled standard output is copied out, a
// temporary file renamed over the output name) and deletes the input for -d;
// otherwise drops the output. Prints the processing time when verbose, the
// result line after success with --result-line or --test, and flushes. Returns the exit status: 0, 2 for a non-zero k, 1 when the output
// could not be delivered or the input could not be deleted.
int FinishRun(RunContext& ctx, int k);
