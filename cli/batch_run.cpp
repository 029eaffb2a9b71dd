#include "cli/batch_run.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/batch_plan.h"
#include "cli/child_run.h"
#include "cli/closed_pipe.h"
#include "cli/help_text.h"
#include "cli/job_count.h"
#include "cli/program_options.h"

namespace {

// The signal that stops the batch, and the running files' process ids (one
// slot per worker), for the handler to pass the signal on. Lock-free atomics,
// since the workers and the handler share them.
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");
std::atomic<int> g_stopSignal{0};
std::atomic<int> g_running[kMaxJobs];

void OnStopSignal(int sig) {
  g_stopSignal = sig;
  for (int i = 0; i < kMaxJobs; ++i) {
    const int pid = g_running[i];
    if (pid > 0) kill(pid, sig);
  }
}

void InstallStopHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// The non-empty lines of a run's messages.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The exit status a file's run counts with.
int StatusOf(const ChildRun& run) {
  if (!run.started) return 1;
  return run.signal != 0 ? 2 : run.status;
}

// What a failed run said, in one line.
std::string ErrorText(const ChildRun& run) {
  if (!run.started) return "the run could not be started";
  std::string text;
  for (const std::string& line : Lines(run.err)) text += (text.empty() ? "" : " ") + line;
  if (run.signal != 0) {
    text += (text.empty() ? "" : " ") + std::string("(ended by signal ") + std::to_string(run.signal) + ": " +
            strsignal(run.signal) + ")";
  }
  if (text.empty()) text = "exit status " + std::to_string(run.status);
  return text;
}

// Prints each file's outcome as one unit, and every warning text once.
class BatchReport {
 public:
  // A file's run has ended; returns the status it counts with.
  int FileDone(const std::string& input, const ChildRun& run) {
    const int status = StatusOf(run);
    std::lock_guard<std::mutex> hold(lock_);
    if (!run.out.empty()) {
      std::fwrite(run.out.data(), 1, run.out.size(), stdout);
      if (run.out.back() != '\n') std::fputc('\n', stdout);
      std::fflush(stdout);
    }
    if (status != 0) {
      std::fprintf(stderr, "%s  error: %s\n", input.c_str(), ErrorText(run).c_str());
    } else {
      for (const std::string& line : Lines(run.err))
        if (warned_.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
    worst_ = std::max(worst_, status);
    return status;
  }

  // A file that is not run.
  void FileRefused(const std::string& input, const std::string& why, int status) {
    std::lock_guard<std::mutex> hold(lock_);
    std::fprintf(stderr, "%s  error: %s\n", input.c_str(), why.c_str());
    std::fflush(stderr);
    worst_ = std::max(worst_, status);
  }

  int Worst() {
    std::lock_guard<std::mutex> hold(lock_);
    return worst_;
  }

 private:
  std::mutex lock_;
  std::set<std::string> warned_;
  int worst_ = 0;
};

}  // namespace

int RunBatch(const ArgList& args) {
  const BatchPlan plan = PlanBatch(args);
  if (plan.standardStream) {
    std::fprintf(stderr, "\nStandard streams (-) cannot be used with %s: give file names!\n", kBatchOption);
    return 1;
  }
  if (plan.inputs.empty()) {
    PrintUsage(stderr);
    return 1;
  }
  WarnUnknownOptions(args, stderr);
  const std::vector<int> collisions = OutputCollisions(plan.inputs);
  const std::string program = OwnExecutable(args[0]);
  InstallStopHandlers();
  WatchForClosedPipes();

  BatchReport report;
  std::atomic<size_t> next{0};
  auto worker = [&](int slot) {
    for (size_t i; !g_stopSignal && (i = next++) < plan.inputs.size();) {
      const std::string& input = plan.inputs[i];
      if (collisions[i] >= 0) {
        report.FileRefused(input,
                           "not run: its output would have the same name as that of " +
                               plan.inputs[static_cast<size_t>(collisions[i])],
                           1);
        continue;
      }
      // Each job runs its files with its share of the threads.
      report.FileDone(input, RunChild(FileRunArguments(program, plan, input, plan.ThreadsOfSlot(slot)),
                                      &g_running[slot], &g_stopSignal));
    }
  };
  std::vector<std::thread> workers;
  for (int slot = 0; slot < plan.jobs; ++slot) {
    try {
      workers.emplace_back(worker, slot);
    } catch (const std::system_error&) {
      break;  // as many workers as the system gives
    }
  }
  if (workers.empty()) worker(0);
  for (std::thread& t : workers) t.join();

  std::fflush(stdout);
  if (const int sig = g_stopSignal) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  return report.Worst();
}
