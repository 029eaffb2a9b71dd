/*
 * Implements the streams on stdio files. Opening and adopting both end in AttachAt, which sets
 * file_ and base_; TellImpl and SeekImpl then translate between positions relative to that base
 * and absolute ones. Output goes through a large buffer owned by the stream, so the file length is
 * only asked for after a flush, and closing normally cuts the file where the position stands.
 */
#include "io/byte_stream.h"

#include <new>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Positions are cast between off_t and int64_t below; a narrower off_t would lose the upper bits.
static_assert(sizeof(off_t) >= 8, "64-bit file positions are required");

namespace {

// Length of the file behind `f` from the operating system, or -1.
int64_t PlatformLength(FILE* f) {
  // fstat doesn't see bytes still in the stdio buffer, so callers flush first.
  struct stat st;
  if (fstat(fileno(f), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace

int64_t ByteStream::length() {
  if (!file_) {
    Fail(kStreamNotOpen);
    return -1;
  }
  if (std::fflush(file_) != 0) return -1;
  return PlatformLength(file_);
}

int64_t ByteStream::TellImpl() {
  if (!file_) {
    Fail(kStreamNotOpen);
    return -1;
  }
  const off_t pos = ftello(file_);
  if (pos == -1) {
    Fail(kStreamTellFailed);
    return -1;
  }
  return static_cast<int64_t>(pos) - base_;
}

bool ByteStream::SeekImpl(int64_t offset, int origin) {
  if (!file_) {
    Fail(kStreamNotOpen);
    return false;
  }
  // Each origin is reduced to an absolute position, so a single SEEK_SET does the move: with 1000
  // bytes in the file, offset -8 from the end gives 992.
  int64_t from;
  switch (origin) {
    case kSeekStart:
      from = base_;
      break;
    case kSeekCurrent: {
      const off_t pos = ftello(file_);
      if (pos == -1) {
        Fail(kStreamSeekFailed);
        return false;
      }
      from = pos;
      break;
    }
    case kSeekEnd: {
      // The length must include bytes still waiting in the buffer.
      if (std::fflush(file_) != 0) {
        Fail(kStreamSeekFailed);
        return false;
      }
      from = PlatformLength(file_);
      if (from < 0) {
        Fail(kStreamSeekFailed);
        return false;
      }
      break;
    }
    default:
      Fail(kStreamSeekFailed);
      return false;
  }
  int64_t target;
  // The sum is checked for overflow and a negative result before fseeko sees it.
  if (__builtin_add_overflow(from, offset, &target) || target < 0 ||
      fseeko(file_, static_cast<off_t>(target), SEEK_SET) != 0) {
    Fail(kStreamSeekFailed);
    return false;
  }
  return true;
}

bool ByteStream::AttachAt(FILE* f, int64_t start) {
  base_ = 0;
  if (!f) {
    Fail(kStreamOpenFailed);
    return false;
  }
  if (start != 0) {
    if (start < 0 || fseeko(f, static_cast<off_t>(start), SEEK_SET) != 0 || ftello(f) != static_cast<off_t>(start)) {
      std::fclose(f);
      Fail(kStreamSeekFailed);
      return false;
    }
  }
  // Assigned only once positioning has worked, so a failed attach leaves the stream closed.
  file_ = f;
  base_ = start;
  return true;
}

// ---------------------------------------------------------------- input

InputFileStream::~InputFileStream() { close(); }

bool InputFileStream::open(const char* path, int64_t start) {
  if (file_) {
    Fail(kStreamAlreadyOpen);
    return false;
  }
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  // A directory opens for reading on some systems, but has no bytes to give.
  struct stat st;
  if (f && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
    std::fclose(f);
    f = nullptr;
  }
  // A null f is passed on deliberately: AttachAt turns it into kStreamOpenFailed.
  return AttachAt(f, start);
}

bool InputFileStream::adopt(FILE* f) {
  if (file_) {
    Fail(kStreamAlreadyOpen);
    return false;
  }
  // Start 0 means no seek, so reading begins wherever f stands.
  return AttachAt(f, 0);
}

bool InputFileStream::close() {
  if (!file_) return true;
  const bool ok = std::fclose(file_) == 0;
  // Cleared even if fclose failed, because the FILE must not be used again either way.
  file_ = nullptr;
  base_ = 0;
  if (!ok) Fail(kStreamCloseFailed);
  return ok;
}

size_t InputFileStream::read(void* buffer, size_t n) {
  if (!file_) {
    Fail(kStreamNotOpen);
    return 0;
  }
  if (n == 0) return 0;
  return std::fread(buffer, 1, n, file_);
}

size_t InputFileStream::write(const void*, size_t) {
  if (!file_) {
    Fail(kStreamNotOpen);
    return 0;
  }
  Fail(kStreamWriteOnInput);
  return 0;
}

// ---------------------------------------------------------------- output

namespace {
constexpr size_t kOutputBuffer = size_t{1} << 18;
}  // namespace

// Must close before buffer_ is released, since the FILE may still hold unwritten bytes in it.
OutputFileStream::~OutputFileStream() { close(); }

bool OutputFileStream::open(const char* path, int64_t start, uint32_t flags) {
  if (file_) {
    Fail(kStreamAlreadyOpen);
    return false;
  }
  FILE* f = nullptr;
  if ((flags & kOpenUpdate) && path) f = std::fopen(path, "r+b");
  // Also the fallback when an update open fails; "wb" creates or empties the file, while "r+b"
  // keeps its bytes.
  if (!f && path) f = std::fopen(path, "wb");
  if (f) {
    // The buffer survives close() and is reused by a later open. setvbuf has to precede other
    // operations on f, hence before AttachAt may seek.
    if (!buffer_) buffer_.reset(new (std::nothrow) char[kOutputBuffer]);
    // (a request only: where it fails the stream keeps its own buffer)
    if (buffer_) std::setvbuf(f, buffer_.get(), _IOFBF, kOutputBuffer);
  }
  if (!AttachAt(f, start)) return false;
  flags_ = flags;
  return true;
}

bool OutputFileStream::flush() {
  if (!file_) {
    Fail(kStreamNotOpen);
    return false;
  }
  if (std::fflush(file_) != 0) {
    Fail(kStreamCloseFailed);
    return false;
  }
  return true;
}

bool OutputFileStream::close() {
  if (!file_) return true;
  bool ok = true;
  if (!(flags_ & kOpenNoCut)) {
    // Pending bytes must reach the file before the cut, or fclose could write them behind it.
    // After writing 100 bytes and seeking back to 40, closing leaves 40 bytes, so a writer that
    // patches a header needs kOpenNoCut or a seek to the end.
    if (std::fflush(file_) != 0) {
      ok = false;
    } else {
      const off_t pos = ftello(file_);
      if (pos == -1 || ftruncate(fileno(file_), pos) != 0) ok = false;
    }
  }
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  base_ = 0;
  flags_ = 0;
  if (!ok) Fail(kStreamCloseFailed);
  return ok;
}

size_t OutputFileStream::read(void*, size_t) {
  if (!file_) {
    Fail(kStreamNotOpen);
    return 0;
  }
  Fail(kStreamReadOnOutput);
  return 0;
}

size_t OutputFileStream::write(const void* buffer, size_t n) {
  if (!file_) {
    Fail(kStreamNotOpen);
    return 0;
  }
  if (n == 0) return 0;
  // With an item size of 1 the result counts bytes, so a partial write is reported exactly.
  return std::fwrite(buffer, 1, n, file_);
}
