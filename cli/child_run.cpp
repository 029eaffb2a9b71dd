/*
 * Starts a child with posix_spawn, collects its two output streams through pipes until both are at
 * their end, and only then reaps it. Reading comes before waiting because a child whose pipe is
 * full would block in its write and never exit. A failure before the child exists returns a
 * ChildRun with `started` still false.
 */
#include "cli/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <climits>

extern char** environ;

namespace {

bool MakePipe(int fds[2]) { return pipe2(fds, O_CLOEXEC) == 0; }

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads both pipes until both are at their end. The pipes are O_CLOEXEC, so
// a child started meanwhile by another thread does not hold them open.
void Drain(int outFd, int errFd, std::string& out, std::string& err) {
  char buf[1 << 14];
  struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int openPipes = 2;
  // One poll serves both pipes, since reading one to its end first could leave the child stuck
  // writing to the other.
  while (openPipes > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll ignores negative descriptors
        --openPipes;
      }
    }
  }
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& argv, std::atomic<int>* pidSlot, const std::atomic<int>* stopSignal) {
  ChildRun run;
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (!MakePipe(outPipe) || !MakePipe(errPipe)) {
    CloseFd(outPipe[0]);
    CloseFd(outPipe[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 leaves O_CLOEXEC off the copies, so streams 1 and 2 survive the exec while the pipes' own
  // descriptors close.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const bool search = argv[0].find('/') == std::string::npos;
  const int rc = search ? posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ)
                        : posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // As long as the parent held a write end, read would never report the end and Drain would not
  // return.
  CloseFd(outPipe[1]);
  CloseFd(errPipe[1]);
  if (rc != 0) {
    CloseFd(outPipe[0]);
    CloseFd(errPipe[0]);
    return run;
  }
  run.started = true;
  // The id is stored before the stop signal is read, so a handler that notes its signal first and
  // then looks at the slot finds no gap between the two.
  if (pidSlot) *pidSlot = pid;
  if (stopSignal) {
    if (const int sig = stopSignal->load()) kill(pid, sig);
  }
  Drain(outPipe[0], errPipe[0], run.out, run.err);
  CloseFd(outPipe[0]);
  CloseFd(errPipe[0]);
  // Not reaped yet, so the id still names this child (or its zombie).
  if (pidSlot) *pidSlot = 0;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return run;
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

std::string OwnExecutable(const std::string& fallback) {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return fallback;
  // readlink adds no terminating zero; the byte kept free above takes it.
  path[n] = 0;
  return path;
}
