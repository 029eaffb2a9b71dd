#pragma once
#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

// One run of a program as a child process, with its standard output and
// error stream captured and its standard input at /dev/null.
struct ChildRun {
  bool started = false;
  int status = -1;   // exit status; -1 when it did not end by exiting
  int signal = 0;    // the signal that ended it, or 0
  std::string out;   // everything it wrote to its standard output
  std::string err;   // and to its standard error stream
};

// Runs `argv` (argv[0] the program's path; without a '/' it is looked up in
// PATH) and waits for it to end. While it runs, its process id stands in
// `*pidSlot` (if given), so that a signal handler may pass a signal on to
// it; the slot is cleared before the child is reaped, so it never names a
// process id that may be reused. A signal already in `*stopSignal` (if given)
// when the child has started is passed on to it at once.
// Both are atomic (lock-free), as they are shared with signal handlers and
// other threads.
ChildRun RunChild(const std::vector<std::string>& argv, std::atomic<int>* pidSlot, const std::atomic<int>* stopSignal);

// Path of the running program's own executable, for running it again;
// `fallback` when the system does not say.
std::string OwnExecutable(const std::string& fallback);
