/*
 * Streams a byte range of a file through one reused buffer. open positions the file and sets the
 * count of bytes still due, next uses that count up, and CopyFileRange drives the two until next
 * gives 0.
 */
#include "mp4/file_range_reader.h"

#include <algorithm>
#include <new>

A2MERR FileRangeReader::open(const char* path, int64_t start, uint64_t size) {
  close();
  if (!in_.open(path, 0)) return A2MERR_OPEN_FILE;
  if (!in_.seek(start, start < 0 ? kSeekEnd : kSeekStart)) {
    close();
    return A2MERR_OPEN_FILE;
  }
  try {
    // The buffer's size is also the piece limit in next, so a 10-byte range allocates 10 bytes and
    // arrives in one piece.
    buffer_.resize(static_cast<size_t>(std::min<uint64_t>(size, kPieceBytes)));
  } catch (const std::bad_alloc&) {
    close();
    return A2MERR_NO_MEMORY;
  }
  remaining_ = size;
  return A2MERR_NONE;
}

size_t FileRangeReader::next() {
  if (!in_.isOpen() || remaining_ == 0) return 0;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining_, buffer_.size()));
  const size_t got = in_.read(buffer_.data(), want);
  remaining_ -= got;
  // A short read ends the range, so the following call returns 0 without reading again.
  if (got < want) remaining_ = 0;
  return got;
}

void FileRangeReader::close() {
  if (in_.isOpen()) in_.close();
  remaining_ = 0;
}

A2MERR CopyFileRange(const char* path, int64_t start, uint64_t size, A2MERR writeError,
                     const std::function<bool(const uint8_t*, size_t)>& sink) {
  FileRangeReader reader;
  const A2MERR opened = reader.open(path, start, size);
  if (opened != A2MERR_NONE) return opened;
  for (size_t n = reader.next(); n > 0; n = reader.next()) {
    if (!sink(reader.data(), n)) return writeError;
  }
  return A2MERR_NONE;
}
