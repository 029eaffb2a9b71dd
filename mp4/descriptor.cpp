/*
 * Provides the frame shared by the tagged descriptors: the tag, the variable-width size and the
 * bounds that embedded descriptors inherit. On reading, readHeader fixes where the content ends,
 * the class consumes its fields and members, and checkEnd demands that exactly this end was
 * reached. On writing, the header repeats the stored size, so updateSize must have set it
 * beforehand.
 */
#include "mp4/descriptor.h"

#include "mp4/box_stream_io.h"
#include "mp4/mp4_errors.h"

int ExpandableSizeBytes(uint32_t value) {
  // 200 needs two bytes, since 200 >> 7 is 1. The test n < 5 comes first so that a 32-bit value is
  // not shifted by 35, which C++ leaves undefined.
  int n = 1;
  while (n < 5 && (value >> (7 * n)) != 0) ++n;
  return n;
}

bool WriteExpandableSize(ByteStream& s, uint32_t value, int64_t bytes) {
  for (int64_t i = bytes - 1; i >= 0; --i) {
    // Groups above the 32 bits of the value (a wide field) are zero.
    const uint32_t group = 7 * i < 32 ? (value >> (7 * i)) & 0x7F : 0;
    // With a width of 4, the value 200 goes out as 80 80 81 48 in hex.
    if (!Mp4WriteU8(s, static_cast<uint8_t>(group | (i > 0 ? 0x80 : 0)))) return false;
  }
  return true;
}

bool ReadExpandableSize(ByteStream& s, int64_t maxBytes, uint32_t& value, int64_t& bytes, int32_t& error) {
  uint32_t v = 0;
  bytes = 0;
  for (;;) {
    uint8_t b = 0;
    if (bytes >= maxBytes) {
      error = kDescBadLength;
      return false;
    }
    if (!Mp4ReadU8(s, b)) {
      error = kMp4ShortRead;
      return false;
    }
    // Past 25 bits the shift by 7 would push set bits out of the 32-bit value. Leading 0x80 bytes
    // leave v at 0, so padding alone does not trip this.
    if (v > 0x1FFFFFF) {
      error = kDescBadLength;
      return false;
    }
    v = v << 7 | (b & 0x7F);
    ++bytes;
    if (!(b & 0x80)) break;
  }
  value = v;
  return true;
}

Mp4Descriptor::Mp4Descriptor(uint8_t t) : tag(t), standsFor_(t) {}

Mp4Descriptor::~Mp4Descriptor() = default;

int64_t Mp4Descriptor::fieldBytes() const {
  // A size that has outgrown the width it was read with gets a wider field: width 1 with size 200
  // gives 2, while width 4 stays 4.
  const int64_t fewest = ExpandableSizeBytes(size);
  return sizeFieldBytes > fewest ? sizeFieldBytes : fewest;
}

int64_t Mp4Descriptor::totalSize() const { return 1 + fieldBytes() + int64_t(size); }

int64_t Mp4Descriptor::setContentSize(int64_t content) {
  if (content < 0 || content > 0xFFFFFFFF) return failSize(kDescSizeOverflow);
  size = static_cast<uint32_t>(content);
  return totalSize();
}

bool Mp4Descriptor::readHeader(ByteStream& s) {
  const int64_t start = s.tell();
  if (start < 0) return fail(kMp4TellFailed);
  if (start >= limit) return fail(kDescBadLength);
  uint8_t tagRead = 0;
  if (!Mp4ReadU8(s, tagRead)) return fail(kMp4ShortRead);
  if (standsFor_ != 0 && tagRead != standsFor_) return fail(kDescBadTag);
  tag = tagRead;
  // The size field may not run past the limit either.
  uint32_t v = 0;
  if (!ReadExpandableSize(s, limit - start - 1, v, sizeFieldBytes, lastError)) return false;
  size = v;
  const int64_t at = s.tell();
  if (at < 0) return fail(kMp4TellFailed);
  contentStart = static_cast<uint64_t>(at);
  return contentEnd() <= limit || fail(kDescBadLength);
}

bool Mp4Descriptor::writeHeader(ByteStream& s) {
  return (Mp4WriteU8(s, tag) && WriteExpandableSize(s, size, fieldBytes())) || fail(kMp4ShortWrite);
}

bool Mp4Descriptor::checkEnd(ByteStream& s) {
  const int64_t at = s.tell();
  if (at < 0) return fail(kMp4TellFailed);
  return at == contentEnd() || fail(kDescBadLength);
}

bool Mp4Descriptor::readMember(ByteStream& s, Mp4Descriptor& d) {
  d.limit = contentEnd();
  return d.read(s) || fail(d.lastError);
}

bool Mp4Descriptor::read(ByteStream& s) { return readHeader(s) && checkEnd(s); }

bool Mp4Descriptor::write(ByteStream& s) { return writeHeader(s); }

int64_t Mp4Descriptor::updateSize() { return setContentSize(0); }
