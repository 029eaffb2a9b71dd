/*
 * Serves reads and seeks from a borrowed byte range, keeping pos_ between 0 and size_ so that
 * size_ - pos_ cannot wrap.
 */
#include "mp4/memory_input_stream.h"

#include <algorithm>
#include <cstring>

size_t MemoryInputStream::read(void* buffer, size_t n) {
  const size_t got = std::min(n, size_ - pos_);
  if (got > 0) std::memcpy(buffer, data_ + pos_, got);
  pos_ += got;
  return got;
}

bool MemoryInputStream::seek(int64_t offset, int origin) {
  const int64_t size = static_cast<int64_t>(size_);
  int64_t from;
  switch (origin) {
    case kSeekStart:
      from = 0;
      break;
    case kSeekCurrent:
      from = static_cast<int64_t>(pos_);
      break;
    case kSeekEnd:
      from = size;
      break;
    default:
      return false;
  }
  // Comparing offset with the distance to either end avoids an overflow in from + offset.
  if (offset < -from || offset > size - from) return false;
  pos_ = static_cast<size_t>(from + offset);
  return true;
}
