/*
 * Turns SIGPIPE into a flag that is set by the handler and never cleared, so one closed pipe marks
 * the whole process.
 */
#include "cli/closed_pipe.h"

#include <csignal>
#include <cstring>

namespace {

volatile std::sig_atomic_t g_pipeClosed = 0;

void OnPipe(int) { g_pipeClosed = 1; }

}  // namespace

void WatchForClosedPipes() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnPipe;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, nullptr);
}

bool PipeWasClosed() { return g_pipeClosed != 0; }
