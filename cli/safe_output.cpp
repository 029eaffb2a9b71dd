#include "cli/safe_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cli/temp_files.h"

namespace {

// Permissions of a file created now: everything the umask allows, no execute bits.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

const std::string& SafeOutput::Begin(const std::string& name) {
  Discard();
  target_ = path_ = name;
  if (name.empty() || name.back() == '/') return path_;  // names no file: the open fails as it did
  struct stat st;
  const bool exists = stat(name.c_str(), &st) == 0;  // follows links
  if (exists && (!S_ISREG(st.st_mode) || access(name.c_str(), W_OK) != 0)) return path_;
  struct stat link;
  if (lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* real = exists ? realpath(name.c_str(), nullptr) : nullptr;
    if (!real) return path_;
    target_ = real;
    std::free(real);
  }
  std::string temp;
  if (!CreateTempFileIn(FolderOf(target_), temp)) return path_;
  temp_ = path_ = temp;
  mode_ = exists ? (st.st_mode & 07777) : NewFileMode();
  return path_;
}

bool SafeOutput::Commit() {
  if (temp_.empty()) return true;
  chmod(temp_.c_str(), mode_);
  // A cleanup signal after the rename only unlinks the temporary name,
  // which no longer exists.
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    Discard();
    return false;
  }
  ReleaseTempFile(temp_);
  temp_.clear();
  path_ = target_;
  return true;
}

void SafeOutput::Discard() {
  if (temp_.empty()) return;
  RemoveTempFile(temp_);
  temp_.clear();
  path_ = target_;
}
