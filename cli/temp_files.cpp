/*
 * Keeps a fixed table of temporary file names and unlinks them on request, at exit or on a signal.
 * CreateTempFileIn makes a file and registers it with the cleanup signals held back. A slot is
 * freed by removal or, once the file has been renamed into place, by release.
 */
#include "cli/temp_files.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Fixed storage: the signal handler may only read plain memory and call
// async-signal-safe functions such as unlink.
constexpr int kSlots = 8;
constexpr size_t kPathMax = 4096;
char g_paths[kSlots][kPathMax];
// A set flag promises a complete, terminated name in the same slot of g_paths.
volatile std::sig_atomic_t g_used[kSlots];
bool g_installed = false;

void RemoveSlot(int i) {
  if (g_used[i]) {
    g_used[i] = 0;
    unlink(g_paths[i]);
  }
}

void RemoveAtExit() { RemoveAllTempFiles(); }

void OnSignal(int sig) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i]) unlink(g_paths[i]);
  }
  // With the default action restored, the raised signal ends the process as that signal would. It
  // is blocked while its handler runs, so it takes effect on return.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

const char* TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  // The 32 bytes leave room for the 16 characters CreateTempFileIn appends and the terminating
  // null.
  if (dir && *dir && std::strlen(dir) + 32 < kPathMax) return dir;
  return "/tmp";
}

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    sigprocmask(SIG_BLOCK, &block, &old_);
  }
  // A signal held back meanwhile is delivered once the old mask returns, when the new file is
  // already registered or gone.
  ~CleanupSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

void InstallTempFileCleanup() {
  if (g_installed) return;
  g_installed = true;
  std::atexit(RemoveAtExit);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int sig : signals) sigaction(sig, &sa, nullptr);
}

bool RegisterTempFile(const std::string& path) {
  if (path.size() + 1 > kPathMax) return false;
  for (int i = 0; i < kSlots; ++i) {
    if (!g_used[i]) {
      std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
      g_used[i] = 1;  // set after the name is complete
      return true;
    }
  }
  return false;
}

bool CreateTempFileIn(const std::string& folder, std::string& path) {
  std::string name = folder + "/orvane20-XXXXXX";
  // The file must not exist unregistered when a cleanup signal arrives.
  CleanupSignalsBlocked blocked;
  // mkstemp writes the chosen name over the X characters, so it needs the string's own buffer.
  const int fd = mkstemp(&name[0]);
  if (fd < 0) return false;
  close(fd);
  if (!RegisterTempFile(name)) {
    // With all 8 slots taken the file is deleted at once, since no cleanup would find it.
    unlink(name.c_str());
    return false;
  }
  path = name;
  return true;
}

bool CreateTempFile(std::string& path) { return CreateTempFileIn(TempDirectory(), path); }

std::string FolderOf(const std::string& path) {
  // "a/b.als" gives "a", "b.als" gives "." and "/b.als" gives "/".
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool CreateTempFileNear(const std::string& near, std::string& path) {
  return CreateTempFileIn(FolderOf(near), path) || CreateTempFile(path);
}

void RemoveTempFile(const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i] && path == g_paths[i]) RemoveSlot(i);
  }
}

void ReleaseTempFile(const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    // Frees the slot for another file and leaves the disk untouched.
    if (g_used[i] && path == g_paths[i]) g_used[i] = 0;
  }
}

void RemoveAllTempFiles() {
  for (int i = 0; i < kSlots; ++i) RemoveSlot(i);
}
