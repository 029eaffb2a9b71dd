/*
 * Reads and writes two forms of the sample size table and expands either into a plain list of
 * 32-bit sizes. The first form stores one common size, or a 32-bit entry per sample when that size
 * is 0; the second packs entries of 4, 8 or 16 bits. Both read the table bytes in one piece and
 * then decode them, and both expandSizes methods check the caller's limit before they fill the
 * list.
 */
#include "mp4/sample_size_boxes.h"

#include <new>

#include "io/byte_order.h"
#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/mp4_errors.h"

namespace {

bool ValidFieldSize(uint8_t bits) { return bits == 4 || bits == 8 || bits == 16; }

// Bytes of `count` sizes of `bits` bits; a trailing half byte is padded.
uint64_t PackedBytes(uint64_t count, uint8_t bits) { return (count * bits + 7) / 8; }

}  // namespace

// ---------------------------------------------------------------- stsz

Mp4SampleSizeBox::Mp4SampleSizeBox() : Mp4FullBox(box::kStsz) {}

bool Mp4SampleSizeBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  entry_size.clear();
  if (!Mp4ReadU32(s, sample_size) || !Mp4ReadU32(s, sample_count)) return fail(kMp4ShortRead);
  if (sample_size == 0) {
    std::vector<uint8_t> bytes;
    // Read before entry_size grows, so a failed read leaves the list empty.
    if (!readRecords(s, sample_count, 4, bytes)) return false;
    try {
      entry_size.resize(sample_count);
    } catch (const std::bad_alloc&) {
      return fail(kMp4NoMemory);
    }
    // The index is widened first because 4 * i in 32 bits would wrap from i = 2^30 on.
    for (uint32_t i = 0; i < sample_count; ++i) entry_size[i] = LoadU32BE(&bytes[4 * size_t(i)]);
  }
  return checkEnd(s);
}

bool Mp4SampleSizeBox::write(ByteStream& s) {
  // The count is a field of its own here, so a list of another length would contradict the number
  // written before it.
  if (sample_size == 0 && entry_size.size() != sample_count) return fail(kMp4LengthOverflow);
  if (!writeHeader(s)) return false;
  bool ok = Mp4WriteU32(s, sample_size) && Mp4WriteU32(s, sample_count);
  for (size_t i = 0; ok && sample_size == 0 && i < entry_size.size(); ++i) ok = Mp4WriteU32(s, entry_size[i]);
  return ok || fail(kMp4ShortWrite);
}

int64_t Mp4SampleSizeBox::updateSize() {
  // Three samples with their own sizes take 8 + 12 = 20 bytes; with a common size the content is 8
  // whatever the count.
  return setContentSize(8 + (sample_size == 0 ? 4 * int64_t(sample_count) : 0));
}

bool Mp4SampleSizeBox::expandSizes(std::vector<uint32_t>& out, uint64_t limit) {
  out.clear();
  const uint64_t n = sample_size != 0 ? sample_count : entry_size.size();
  // With a common size no table backs the count, so eight bytes can declare over four billion
  // samples; the limit bounds the allocation.
  if (n > limit) return fail(kMp4LengthOverflow);
  try {
    if (sample_size != 0) {
      out.assign(n, sample_size);
    } else {
      out = entry_size;
    }
  } catch (const std::bad_alloc&) {
    return fail(kMp4NoMemory);
  }
  return true;
}

// ---------------------------------------------------------------- stz2

Mp4CompactSampleSizeBox::Mp4CompactSampleSizeBox() : Mp4FullBox(box::kStz2) {}

bool Mp4CompactSampleSizeBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  entry_size.clear();
  uint32_t sample_count = 0;
  if (!Mp4SkipBytes(s, 3) || !Mp4ReadU8(s, field_size) || !Mp4ReadU32(s, sample_count)) return fail(kMp4ShortRead);
  if (!ValidFieldSize(field_size)) return fail(kMp4BadFieldSize);
  std::vector<uint8_t> bytes;
  // Three 4-bit sizes need (3 * 4 + 7) / 8 = 2 bytes.
  if (!readRecords(s, PackedBytes(sample_count, field_size), 1, bytes)) return false;
  try {
    entry_size.resize(sample_count);
  } catch (const std::bad_alloc&) {
    return fail(kMp4NoMemory);
  }
  for (uint32_t i = 0; i < sample_count; ++i) {
    switch (field_size) {
      case 4:
        // The even sample takes the high half: byte 0x5A holds 5, then 10.
        entry_size[i] = i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F;
        break;
      case 8:
        entry_size[i] = bytes[i];
        break;
      // Only 16 is left, since ValidFieldSize has passed.
      default:
        entry_size[i] = LoadU16BE(&bytes[2 * size_t(i)]);
        break;
    }
  }
  return checkEnd(s);
}

bool Mp4CompactSampleSizeBox::write(ByteStream& s) {
  if (!ValidFieldSize(field_size)) return fail(kMp4BadFieldSize);
  if (entry_size.size() > 0xFFFFFFFFu) return fail(kMp4LengthOverflow);
  const uint32_t widest = field_size == 16 ? 0xFFFF : (1u << field_size) - 1;
  std::vector<uint8_t> bytes;
  try {
    bytes.assign(PackedBytes(entry_size.size(), field_size), 0);
  } catch (const std::bad_alloc&) {
    return fail(kMp4NoMemory);
  }
  // Everything is packed before the header is written, so a size too wide for its field fails with
  // nothing put in the stream.
  for (size_t i = 0; i < entry_size.size(); ++i) {
    const uint16_t v = entry_size[i];
    if (v > widest) return fail(kMp4LengthOverflow);
    switch (field_size) {
      case 4:
        // The OR relies on the zero-filled buffer: sizes 5, 10, 3 become 0x5A, 0x30.
        bytes[i / 2] = static_cast<uint8_t>(bytes[i / 2] | (i % 2 == 0 ? v << 4 : v));
        break;
      case 8:
        bytes[i] = static_cast<uint8_t>(v);
        break;
      default:
        StoreU16BE(&bytes[2 * i], v);
        break;
    }
  }
  if (!writeHeader(s)) return false;
  const bool ok = Mp4WriteZeros(s, 3) && Mp4WriteU8(s, field_size) &&
                  Mp4WriteU32(s, static_cast<uint32_t>(entry_size.size())) &&
                  Mp4WriteBytes(s, bytes.data(), bytes.size());
  return ok || fail(kMp4ShortWrite);
}

int64_t Mp4CompactSampleSizeBox::updateSize() {
  return setContentSize(8 + static_cast<int64_t>(PackedBytes(entry_size.size(), field_size)));
}

bool Mp4CompactSampleSizeBox::expandSizes(std::vector<uint32_t>& out, uint64_t limit) {
  out.clear();
  if (entry_size.size() > limit) return fail(kMp4LengthOverflow);
  try {
    out.assign(entry_size.begin(), entry_size.end());
  } catch (const std::bad_alloc&) {
    return fail(kMp4NoMemory);
  }
  return true;
}
