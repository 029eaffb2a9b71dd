/*
 * Derives the job count from -j or the online processors, and keeps either result between 1 and
 * kMaxJobs.
 */
#include "cli/job_count.h"

#include <unistd.h>

#include "cli/program_options.h"

int OnlineCores() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n < 1) return 1;
  return n > kMaxJobs ? kMaxJobs : static_cast<int>(n);
}

int JobCount(const ArgList& args) {
  const int j = OptionValue(args, kJobsPrefix, 0);
  if (j < 1) return OnlineCores();
  return j > kMaxJobs ? kMaxJobs : j;
}
