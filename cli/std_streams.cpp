/*
 * Moves bytes between the standard streams and named files through one chunked copy loop.
 */
#include "cli/std_streams.h"

#include <cstdio>
#include <vector>

namespace {

constexpr size_t kChunk = 1 << 16;

bool CopyStream(std::FILE* from, std::FILE* to) {
  std::vector<char> buf(kChunk);
  for (;;) {
    const size_t n = std::fread(buf.data(), 1, buf.size(), from);
    if (n > 0 && std::fwrite(buf.data(), 1, n, to) != n) return false;
    // A short count means end of input or a read error; ferror below tells them apart.
    if (n < buf.size()) break;
  }
  return !std::ferror(from);
}

}  // namespace

bool SpoolStdinToFile(const std::string& path) {
  std::FILE* to = std::fopen(path.c_str(), "wb");
  if (!to) return false;
  const bool copied = CopyStream(stdin, to);
  // fclose writes out buffered bytes, so a full disk may show only here.
  const bool closed = std::fclose(to) == 0;
  return copied && closed;
}

bool CopyFileToStdout(const std::string& path) {
  std::FILE* from = std::fopen(path.c_str(), "rb");
  if (!from) return false;
  const bool copied = CopyStream(from, stdout);
  std::fclose(from);
  return copied && std::fflush(stdout) == 0 && !std::ferror(stdout);
}
