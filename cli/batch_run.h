#pragma once
#include "cli/option_lookup.h"

// --batch: every argument that is not an option is an input file, run in
// single-file mode with the batch's options (-x decodes each, --test tests
// each). The files run in parallel, -j# at a time (default: one per core),
// each as a run of this program in a process of its own, so that whatever
// happens in one file's run (a failure, a fatal error of a coding tool, a
// crash, its temporary files and messages) stays with that file.
//
// Each file's result is one line: the run's result line on the standard
// output ("a.wav -> a.als  48.21 %  ok"), or "a.wav  error: <its messages>"
// on the standard error stream. The warnings of successful runs go to the
// standard error stream, each text once. Two inputs whose outputs would have
// the same name are not both run. Standard streams are refused. SIGINT,
// SIGTERM and SIGHUP are passed on to the running files, no further file is
// started, and the batch then ends by the signal.
//
// Returns the exit status: the worst of the files' (a file ended by a
// signal counts as 2), 1 for a command line without files or with "-".
int RunBatch(const ArgList& args);
