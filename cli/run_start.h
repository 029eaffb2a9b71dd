#pragma once
#include "cli/run_context.h"

// Prepares the files a flow works on once the names are known: the standard
// input is copied into a spool file (the input path then names it), and a
// spool file is created for the standard output. Prints the open-failure
// message and returns 1 on failure, else 0.
int PrepareStandardStreams(RunContext& ctx);

// Prepares the output file once its name is final, just before the codec
// opens it: refuses an output that is the input (opening it for writing
// would destroy the input) and an output the name guard protects (an
// existing PCM file when encoding with two names, an existing ALS or MP4
// file when decoding; name_guard.h), then lets the output be written safely
// (safe_output.h); the output path then names the file to write. Prints the
// message and returns 1 when the run must end, else 0. The standard output
// keeps its spool file.
int PrepareOutputFile(RunContext& ctx);
