#pragma once
// A file in memory for fuzz targets: the codec opens files by name, so each
// input is written to an anonymous memory file and opened through its
// /proc/self/fd path. One file per target, reused for every input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class MemFile {
 public:
  explicit MemFile(const char* name) {
    fd_ = memfd_create(name, 0);
    if (fd_ < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemFile() { close(fd_); }
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;

  // Replaces the contents by the given bytes.
  void Fill(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
  }

  // Current length in bytes.
  int64_t Size() const { return static_cast<int64_t>(lseek(fd_, 0, SEEK_END)); }

  // Reads the whole contents (for comparisons); at most `limit` bytes.
  std::string Contents(size_t limit) const {
    std::string s;
    char buf[65536];
    off_t at = 0;
    while (s.size() < limit) {
      const ssize_t n = pread(fd_, buf, sizeof buf, at);
      if (n <= 0) break;
      s.append(buf, static_cast<size_t>(n));
      at += n;
    }
    if (s.size() > limit) s.resize(limit);
    return s;
  }

  const char* Path() const { return path_.c_str(); }

 private:
  int fd_ = -1;
  std::string path_;
};
