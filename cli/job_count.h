#pragma once
#include "cli/option_lookup.h"

// The number of jobs (-j#): files run at once by --batch, and the threads a
// run may use. 1 runs one at a time; values below 1 and a bare -j give the
// default, the number of online processor cores; values above kMaxJobs give
// kMaxJobs.
constexpr int kMaxJobs = 1024;
int JobCount(const ArgList& args);

// Online processor cores (at least 1).
int OnlineCores();
