// Mp4BoxFactory's parsing: one box into an object, and the header peek and
// skip that the top-level walk of a file uses.
#include <limits>

#include "mp4/box_factory.h"
#include "mp4/box_stream_io.h"
#include "mp4/make_nothrow.h"
#include "mp4/mp4_errors.h"
#include "mp4/raw_box.h"

// The class depends on the type, so the first eight bytes are read ahead and the stream is moved
// back; the new object then reads its whole header itself.
std::unique_ptr<Mp4Box> Mp4BoxFactory::parseBox(ByteStream& s, Mp4Box* parent) {
  lastError = kMp4Ok;
  int depth = 0;
  // Containers call back into parseBox for each child, so counting the ancestors here bounds the
  // recursion that a nested file can cause.
  for (const Mp4Box* p = parent; p; p = p->parent) {
    if (++depth >= kMp4MaxBoxDepth) {
      lastError = kMp4TooDeep;
      return nullptr;
    }
  }
  uint32_t size = 0, type = 0;
  if (!Mp4ReadU32(s, size) || !Mp4ReadU32(s, type)) {
    lastError = kMp4ShortRead;
    return nullptr;
  }
  if (!s.seek(-8, kSeekCurrent)) {
    lastError = kMp4SeekFailed;
    return nullptr;
  }
  std::unique_ptr<Mp4Box> b = createBox(type);
  const bool known = b != nullptr;
  if (!known) b = MakeNothrow<Mp4Box, Mp4RawBox>(0u);
  if (!b) {
    lastError = kMp4NoMemory;
    return nullptr;
  }
  // Both must be set before read, because children are parsed through the owner's factory with the
  // owner as parent.
  b->parent = parent;
  b->factory = this;
  if (!b->read(s)) {
    lastError = b->lastError;
    return nullptr;
  }
  // The children's parsing has used lastError meanwhile.
  lastError = known ? kMp4Ok : kMp4UnknownType;
  return b;
}

bool Mp4BoxFactory::peek(ByteStream& s, uint32_t& type, uint64_t& length, int64_t& headerBytes) {
  lastError = kMp4Ok;
  const int64_t at = s.tell();
  if (at < 0) {
    lastError = kMp4TellFailed;
    return false;
  }
  uint32_t size = 0;
  bool ok = Mp4ReadU32(s, size) && Mp4ReadU32(s, type);
  length = size;
  headerBytes = 8;
  // A 32-bit size of 1 means the real length follows the type as 64 bits, making the header 16
  // bytes.
  if (ok && size == 1) {
    ok = Mp4ReadU64(s, length);
    headerBytes = 16;
  }
  // The position is restored before a short read is reported, so the caller finds the stream where
  // it was. A failed seek takes precedence over the short read.
  if (!s.seek(at, kSeekStart)) {
    lastError = kMp4SeekFailed;
    return false;
  }
  if (!ok) lastError = kMp4ShortRead;
  return ok;
}

bool Mp4BoxFactory::peekBoxHeader(ByteStream& s, uint32_t& type, uint64_t& length) {
  int64_t headerBytes = 0;
  return peek(s, type, length, headerBytes);
}

bool Mp4BoxFactory::skipBox(ByteStream& s) {
  uint32_t type = 0;
  uint64_t length = 0;
  int64_t headerBytes = 0;
  if (!peek(s, type, length, headerBytes)) return false;
  bool ok;
  // Only a 32-bit size of 0 means "to the end of the file". A 64-bit length of 0 has headerBytes
  // 16 and is rejected by the next test.
  if (length == 0 && headerBytes == 8) {
    ok = s.seek(0, kSeekEnd);
  } else if (length < static_cast<uint64_t>(headerBytes)) {
    // A length that does not even hold its header would not move the walk on.
    lastError = kMp4BadEnd;
    return false;
  } else if (length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    lastError = kMp4LengthOverflow;
    return false;
  } else {
    // The length includes the header, and peek has put the stream back at the box's start.
    ok = s.seek(static_cast<int64_t>(length), kSeekCurrent);
  }
  if (!ok) lastError = kMp4SeekFailed;
  return ok;
}
