#include "cli/temp_files.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Fixed storage: the signal handler may only read plain memory and call
// async-signal-safe functions such as unlink.
constexpr int kSlots = 4;
constexpr size_t kPathMax = 4096;
char g_paths[kSlots][kPathMax];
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
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

const char* TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  if (dir && *dir && std::strlen(dir) + 32 < kPathMax) return dir;
  return "/tmp";
}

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

bool CreateTempFile(std::string& path) {
  std::string name = std::string(TempDirectory()) + "/orvane20-XXXXXX";
  // Block the cleanup signals while the file exists but is not registered yet.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGHUP);
  sigprocmask(SIG_BLOCK, &block, &old);
  const int fd = mkstemp(&name[0]);
  bool ok = fd >= 0;
  if (ok) {
    close(fd);
    ok = RegisterTempFile(name);
    if (!ok) unlink(name.c_str());
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (ok) path = name;
  return ok;
}

void RemoveTempFile(const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i] && path == g_paths[i]) RemoveSlot(i);
  }
}

void RemoveAllTempFiles() {
  for (int i = 0; i < kSlots; ++i) RemoveSlot(i);
}
