/*
 * Reads, writes and sizes the file type box and the movie, track and media headers. In the three
 * headers readHeader must come first, since it supplies the version from which ReadTime picks the
 * width of the time fields. Their writes check with FitsVersion before a byte goes out, so a value
 * that is too wide leaves the stream untouched. The version also decides the content length, so
 * updateSize has to run again after it is changed and before the box is written.
 */
#include "mp4/movie_header_boxes.h"

#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/mp4_errors.h"

namespace {

// A time or duration: 32 bits in version 0, else 64.
bool ReadTime(ByteStream& s, uint8_t version, uint64_t& v) {
  if (version != 0) return Mp4ReadU64(s, v);
  // The 32-bit read needs its own variable; v is replaced only after it succeeds, with the upper
  // half zero.
  uint32_t v32 = 0;
  if (!Mp4ReadU32(s, v32)) return false;
  v = v32;
  return true;
}

// For version 0 the cast drops the upper half, so callers check the values with FitsVersion first.
bool WriteTime(ByteStream& s, uint8_t version, uint64_t v) {
  return version != 0 ? Mp4WriteU64(s, v) : Mp4WriteU32(s, static_cast<uint32_t>(v));
}

// Version 0 holds each of the values in 32 bits.
bool FitsVersion(uint8_t version, uint64_t a, uint64_t b, uint64_t c) {
  // 0xFFFFFFFF still fits; 0x100000000 leaves 1 after the shift and is refused.
  return version != 0 || (a >> 32 == 0 && b >> 32 == 0 && c >> 32 == 0);
}

// The nine entries are taken as raw 32-bit words in stream order. A failed read leaves the entries
// before it already replaced.
bool ReadMatrix(ByteStream& s, uint32_t (&m)[9]) {
  for (uint32_t& v : m) {
    if (!Mp4ReadU32(s, v)) return false;
  }
  return true;
}

bool WriteMatrix(ByteStream& s, const uint32_t (&m)[9]) {
  for (uint32_t v : m) {
    if (!Mp4WriteU32(s, v)) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- ftyp

Mp4FileTypeBox::Mp4FileTypeBox() : Mp4Box(box::kFtyp) {}

bool Mp4FileTypeBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  // Without this, reading into a used object would append to the brands of the earlier read.
  compatible_brands.clear();
  if (!Mp4ReadU32(s, major_brand) || !Mp4ReadU32(s, minor_version)) return fail(kMp4ShortRead);
  bool failed = false;
  // The brands fill the rest of the box, so their number follows from its length: a content of 20
  // bytes gives (20 - 8) / 4 = 3. If the rest is not a multiple of 4, the last brand runs past the
  // box end and the read fails there or in checkEnd.
  while (before(s, failed)) {
    uint32_t brand = 0;
    if (!Mp4ReadU32(s, brand)) return fail(kMp4ShortRead);
    compatible_brands.push_back(brand);
  }
  // The loop also stops when the position cannot be told; failed tells that apart from reaching
  // the end.
  return !failed && checkEnd(s);
}

bool Mp4FileTypeBox::write(ByteStream& s) {
  if (!writeHeader(s)) return false;
  bool ok = Mp4WriteU32(s, major_brand) && Mp4WriteU32(s, minor_version);
  for (size_t i = 0; ok && i < compatible_brands.size(); ++i) ok = Mp4WriteU32(s, compatible_brands[i]);
  return ok || fail(kMp4ShortWrite);
}

int64_t Mp4FileTypeBox::updateSize() { return setContentSize(8 + 4 * static_cast<int64_t>(compatible_brands.size())); }

// ---------------------------------------------------------------- mvhd

Mp4MovieHeaderBox::Mp4MovieHeaderBox() : Mp4FullBox(box::kMvhd) {}

bool Mp4MovieHeaderBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  // The 10 bytes after volume and the 24 after the matrix are dropped here and written as zeros.
  const bool ok = ReadTime(s, version, creation_time) && ReadTime(s, version, modification_time) &&
                  Mp4ReadU32(s, timescale) && ReadTime(s, version, duration) && Mp4ReadU32(s, rate) &&
                  Mp4ReadU16(s, volume) && Mp4SkipBytes(s, 10) && ReadMatrix(s, matrix) && Mp4SkipBytes(s, 24) &&
                  Mp4ReadU32(s, next_track_ID);
  return (ok || fail(kMp4ShortRead)) && checkEnd(s);
}

bool Mp4MovieHeaderBox::write(ByteStream& s) {
  if (!FitsVersion(version, creation_time, modification_time, duration)) return fail(kMp4LengthOverflow);
  if (!writeHeader(s)) return false;
  const bool ok = WriteTime(s, version, creation_time) && WriteTime(s, version, modification_time) &&
                  Mp4WriteU32(s, timescale) && WriteTime(s, version, duration) && Mp4WriteU32(s, rate) &&
                  Mp4WriteU16(s, volume) && Mp4WriteZeros(s, 10) && WriteMatrix(s, matrix) && Mp4WriteZeros(s, 24) &&
                  Mp4WriteU32(s, next_track_ID);
  return ok || fail(kMp4ShortWrite);
}

// Version 0: three times of 4 bytes, then 4 + 4 + 2 + 10 + 36 + 24 + 4, which is 96. The 64-bit
// times add 3 * 4 = 12.
int64_t Mp4MovieHeaderBox::updateSize() { return setContentSize(version == 0 ? 96 : 108); }

// ---------------------------------------------------------------- tkhd

Mp4TrackHeaderBox::Mp4TrackHeaderBox() : Mp4FullBox(box::kTkhd) {}

bool Mp4TrackHeaderBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  const bool ok = ReadTime(s, version, creation_time) && ReadTime(s, version, modification_time) &&
                  Mp4ReadU32(s, track_ID) && Mp4SkipBytes(s, 4) && ReadTime(s, version, duration) &&
                  Mp4SkipBytes(s, 8) && Mp4ReadU16(s, layer) && Mp4ReadU16(s, alternate_group) &&
                  Mp4ReadU16(s, volume) && Mp4SkipBytes(s, 2) && ReadMatrix(s, matrix) && Mp4ReadU32(s, width) &&
                  Mp4ReadU32(s, height);
  return (ok || fail(kMp4ShortRead)) && checkEnd(s);
}

bool Mp4TrackHeaderBox::write(ByteStream& s) {
  if (!FitsVersion(version, creation_time, modification_time, duration)) return fail(kMp4LengthOverflow);
  if (!writeHeader(s)) return false;
  const bool ok = WriteTime(s, version, creation_time) && WriteTime(s, version, modification_time) &&
                  Mp4WriteU32(s, track_ID) && Mp4WriteZeros(s, 4) && WriteTime(s, version, duration) &&
                  Mp4WriteZeros(s, 8) && Mp4WriteU16(s, layer) && Mp4WriteU16(s, alternate_group) &&
                  Mp4WriteU16(s, volume) && Mp4WriteZeros(s, 2) && WriteMatrix(s, matrix) && Mp4WriteU32(s, width) &&
                  Mp4WriteU32(s, height);
  return ok || fail(kMp4ShortWrite);
}

// Version 0: 12 bytes of times, 4 + 4 + 8 around them, four 2-byte fields, 36 for the matrix and 8
// for width and height, which is 80.
int64_t Mp4TrackHeaderBox::updateSize() { return setContentSize(version == 0 ? 80 : 92); }

// ---------------------------------------------------------------- mdhd

Mp4MediaHeaderBox::Mp4MediaHeaderBox() : Mp4FullBox(box::kMdhd) {}

bool Mp4MediaHeaderBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  uint16_t packed = 0;
  const bool ok = ReadTime(s, version, creation_time) && ReadTime(s, version, modification_time) &&
                  Mp4ReadU32(s, timescale) && ReadTime(s, version, duration) && Mp4ReadU16(s, packed) &&
                  Mp4SkipBytes(s, 2);
  if (!ok) return fail(kMp4ShortRead);
  // The letters lie at shifts 10, 5 and 0, and the top bit is ignored: 0x55C4 gives 21, 14 and 4,
  // which plus 0x60 are 'u', 'n' and 'd'.
  for (int i = 0; i < 3; ++i) language[i] = static_cast<uint8_t>(((packed >> (10 - 5 * i)) & 0x1F) + 0x60);
  return checkEnd(s);
}

bool Mp4MediaHeaderBox::write(ByteStream& s) {
  if (!FitsVersion(version, creation_time, modification_time, duration)) return fail(kMp4LengthOverflow);
  // The language is packed before the header is written, so that a bad character fails with
  // nothing in the stream.
  uint16_t packed = 0;
  for (int i = 0; i < 3; ++i) {
    const unsigned letter = unsigned(language[i]) - 0x60u;  // wraps for characters below 0x60
    // Characters 0x60 to 0x7F pass; a capital 'U' (0x55) wraps to a huge number and is refused.
    if (letter > 31) return fail(kMp4LengthOverflow);
    packed = static_cast<uint16_t>(packed | letter << (10 - 5 * i));
  }
  if (!writeHeader(s)) return false;
  const bool ok = WriteTime(s, version, creation_time) && WriteTime(s, version, modification_time) &&
                  Mp4WriteU32(s, timescale) && WriteTime(s, version, duration) && Mp4WriteU16(s, packed) &&
                  Mp4WriteZeros(s, 2);
  return ok || fail(kMp4ShortWrite);
}

// Version 0: 12 bytes of times, 4 for timescale, 2 for the language and 2 of zeros.
int64_t Mp4MediaHeaderBox::updateSize() { return setContentSize(version == 0 ? 20 : 32); }
