/*
 * Builds the closing line of a run and supplies PCM and file byte counts, one calculated from a
 * format, the other asked of the file system.
 */
#include "cli/result_line.h"

#include <sys/stat.h>

#include <cstdio>

std::string ResultLine(const std::string& input, const std::string& output, int64_t pcmBytes, int64_t alsBytes,
                       const std::string& verdict) {
  char percent[32] = "n/a";
  if (pcmBytes > 0) std::snprintf(percent, sizeof percent, "%.2f %%", 100.0 * double(alsBytes) / double(pcmBytes));
  std::string line = input;
  if (!output.empty()) line += " -> " + output;
  return line + "  " + percent + "  " + verdict;
}

int64_t RestoredPcmBytes(const AudioFormat& format) {
  const int64_t width = format.resolution / 8;
  // With a 44-byte header, no trailer and 1000 samples of 16-bit stereo: 44 + 1000 x 2 x 2 = 4044.
  return format.headerSize + format.samples * int64_t(format.channels) * width + format.trailerSize;
}

int64_t FileBytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}
