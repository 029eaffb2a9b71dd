#pragma once
#include "cli/run_context.h"

// Prepares the files a flow works on once the names are known: the standard
// input is copied into a spool file (the input path then names it), and a
// spool file is created for the standard output. Prints the open-failure
// message and returns 1 on failure, else 0.
int PrepareStandardStreams(RunContext& ctx);
