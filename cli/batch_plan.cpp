#include "cli/batch_plan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "cli/float_options.h"
#include "cli/job_count.h"
#include "cli/program_options.h"

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// The folder (resolved, when it exists) and the name up to its last '.': what
// the output name of a single-file run is made from.
std::string OutputKey(const std::string& input) {
  const size_t slash = input.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : input.substr(0, slash));
  const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  if (char* real = realpath(folder.c_str(), nullptr)) {
    folder = real;
    std::free(real);
  }
  const size_t dot = name.rfind('.');
  return folder + "/" + (dot == std::string::npos ? name : name.substr(0, dot));
}

}  // namespace

BatchPlan PlanBatch(const ArgList& args) {
  BatchPlan plan;
  const size_t gain = FloatGainIndex(args);
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-") {
      plan.standardStream = true;
    } else if (i != gain && (a.empty() || a[0] != '-')) {
      plan.inputs.push_back(a);
    } else if (i == gain || (IsProgramOption(a) && a != kBatchOption && a != kResultLineOption &&
                             !StartsWith(a, kJobsPrefix))) {
      plan.options.push_back(a);
    }
  }
  const int budget = JobCount(args);
  const int files = plan.inputs.empty() ? 1 : static_cast<int>(std::min<size_t>(plan.inputs.size(), kMaxJobs));
  plan.jobs = std::min(budget, files);
  plan.threadsPerFile = std::max(1, budget / plan.jobs);
  plan.widerSlots = budget > plan.jobs ? budget % plan.jobs : 0;
  return plan;
}

std::vector<std::string> FileRunArguments(const std::string& program, const BatchPlan& plan,
                                          const std::string& input, int threads) {
  std::vector<std::string> argv;
  argv.push_back(program);
  argv.insert(argv.end(), plan.options.begin(), plan.options.end());
  argv.push_back(std::string(kJobsPrefix) + std::to_string(threads));
  // An option right before the file makes it the only name: a single-file run,
  // whatever the options before it end with (such as the ACF gain).
  argv.push_back(kResultLineOption);
  argv.push_back(input);
  return argv;
}

std::vector<int> OutputCollisions(const std::vector<std::string>& inputs) {
  std::vector<int> first(inputs.size(), -1);
  std::map<std::string, int> seen;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto inserted = seen.emplace(OutputKey(inputs[i]), static_cast<int>(i));
    if (!inserted.second) first[i] = inserted.first->second;
  }
  return first;
}
