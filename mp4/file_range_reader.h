#pragma once
// Copies a range of a file in pieces of at most 1 MiB: the PCM header and
// trailer bytes on their way into an MP4 file, and the items of an MP4 file
// on their way into a bare stream.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "io/byte_stream.h"
#include "mp4/a2m_error.h"

class FileRangeReader {
 public:
  static constexpr size_t kPieceBytes = 1048576;

  // Opens `path` and seeks to `start` (negative: counted from the end of the
  // file) for a range of `size` bytes. A2MERR_OPEN_FILE when the file cannot
  // be opened or the start cannot be reached, A2MERR_NO_MEMORY for the buffer.
  A2MERR open(const char* path, int64_t start, uint64_t size);
  // Reads the next piece, min(remaining, 1 MiB) bytes, into data(); returns
  // the count of bytes that arrived, 0 at the end of the range or of the
  // file (a file shorter than the range ends the copy early, not in error).
  size_t next();
  const uint8_t* data() const { return buffer_.data(); }
  void close();

 private:
  InputFileStream in_;
  std::vector<uint8_t> buffer_;
  uint64_t remaining_ = 0;
};

// Opens the range and hands each piece to `sink`; a false sink result gives
// `writeError`. Returns A2MERR_NONE or the first failure.
A2MERR CopyFileRange(const char* path, int64_t start, uint64_t size, A2MERR writeError,
                     const std::function<bool(const uint8_t*, size_t)>& sink);
