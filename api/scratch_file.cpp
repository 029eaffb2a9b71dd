/*
 * Creates uniquely named files and tracks ownership through path_: while it is non-empty, there is
 * a file to delete.
 */
#include "api/scratch_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool CreateIn(const std::string& folder, std::string& path) {
  std::string name = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + ".orvane-XXXXXX";
  // mkstemp writes the chosen name over the X's, so it needs a writable, terminated copy.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) return false;
  close(fd);
  path.assign(buffer.data());
  return true;
}

}  // namespace

bool ScratchFile::Create(const std::string& near) {
  // An object owns one file at a time, so an earlier one goes first.
  Remove();
  try {
    if (!near.empty()) return CreateIn(FolderOf(near), path_);
    const char* tmp = getenv("TMPDIR");
    return CreateIn(tmp && *tmp ? tmp : "/tmp", path_);
  } catch (...) {
    path_.clear();
    return false;
  }
}

bool ScratchFile::MoveTo(const std::string& target) {
  if (path_.empty() || std::rename(path_.c_str(), target.c_str()) != 0) return false;
  // Forgetting the path keeps the destructor from deleting the delivered file.
  path_.clear();
  return true;
}

void ScratchFile::Remove() {
  if (path_.empty()) return;
  std::remove(path_.c_str());
  path_.clear();
}
