/*
 * Maps items to the byte ranges that hold them, using offset and length fields whose widths the
 * box itself declares. Reading takes the widths first, because they fix how many bytes each item
 * and extent occupies, then weighs each count against the bytes left before allocating. Writing
 * makes its checks before the header, and updateSize applies the same widths. A failed read can
 * leave items partly filled.
 */
#include "mp4/item_location_box.h"

#include <new>

#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/mp4_errors.h"

namespace {
// A width of 0 means that the field takes no bytes in the box.
bool ValidSize(uint8_t n) { return n == 0 || n == 4 || n == 8; }
}  // namespace

Mp4ItemLocationBox::Mp4ItemLocationBox() : Mp4FullBox(box::kIloc) {}

bool Mp4ItemLocationBox::checkSizes() {
  if (!ValidSize(offset_size)) return fail(kMp4BadOffsetSize);
  if (!ValidSize(length_size)) return fail(kMp4BadLengthSize);
  if (!ValidSize(base_offset_size)) return fail(kMp4BadBaseOffsetSize);
  return true;
}

bool Mp4ItemLocationBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  items.clear();
  uint8_t sizes = 0, baseSize = 0;
  uint16_t item_count = 0;
  if (!Mp4ReadU8(s, sizes) || !Mp4ReadU8(s, baseSize) || !Mp4ReadU16(s, item_count)) return fail(kMp4ShortRead);
  // Each width is a 4-bit half: sizes 0x48 gives offset_size 4 and length_size 8. The low half of
  // baseSize is ignored on reading and written as 0.
  offset_size = sizes >> 4;
  length_size = sizes & 0x0F;
  base_offset_size = baseSize >> 4;
  if (!checkSizes()) return false;

  // Every item takes at least 6 bytes and every extent its field bytes, which
  // the rest of the box must hold before memory is taken for them. Extents
  // of zero bytes (offset_size and length_size both 0) still take memory;
  // together they may not outnumber the content's bytes.
  int64_t left = 0;
  if (!bytesLeft(s, left)) return false;
  // The 6 bytes are the item ID, the reference index and the extent count, so 10 items need at
  // least 60 bytes here.
  if (left < 6 * int64_t(item_count)) return fail(kMp4BadEnd);
  const int extentBytes = offset_size + length_size;
  // One budget is shared by all the items. With 30 content bytes, a first item of 20 empty extents
  // leaves 10, and a second one asking for 11 is refused.
  uint64_t emptyExtentBudget = static_cast<uint64_t>(contentSize());
  try {
    items.resize(item_count);
    for (Mp4ItemLocation& item : items) {
      uint16_t extent_count = 0;
      if (!Mp4ReadU16(s, item.item_ID) || !Mp4ReadU16(s, item.data_reference_index)) return fail(kMp4ShortRead);
      if (!Mp4ReadSized(s, base_offset_size, item.base_offset, lastError)) return false;
      if (!Mp4ReadU16(s, extent_count)) return fail(kMp4ShortRead);
      if (extent_count == 0) return fail(kMp4NoExtents);
      if (!bytesLeft(s, left)) return false;
      if (extentBytes == 0) {
        if (extent_count > emptyExtentBudget) return fail(kMp4BadEnd);
        emptyExtentBudget -= extent_count;
      } else if (left < int64_t(extent_count) * extentBytes) {
        return fail(kMp4BadEnd);
      }
      item.extents.resize(extent_count);
      for (Mp4ItemExtent& e : item.extents) {
        if (!Mp4ReadSized(s, offset_size, e.extent_offset, lastError) ||
            !Mp4ReadSized(s, length_size, e.extent_length, lastError))
          return false;
      }
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes an ordinary failure code, so callers handle it like the other
    // read errors.
    return fail(kMp4NoMemory);
  }
  return checkEnd(s);
}

bool Mp4ItemLocationBox::write(ByteStream& s) {
  if (!checkSizes()) return false;
  if (items.size() > 0xFFFF) return fail(kMp4TooManyEntries);
  // All the extent counts are checked ahead of the header, since finding a bad one midway would
  // leave half a box in the stream.
  for (const Mp4ItemLocation& item : items) {
    if (item.extents.size() > 0xFFFF) return fail(kMp4TooManyEntries);
  }
  if (!writeHeader(s)) return false;
  if (!Mp4WriteU8(s, static_cast<uint8_t>(offset_size << 4 | length_size)) ||
      !Mp4WriteU8(s, static_cast<uint8_t>(base_offset_size << 4)) ||
      !Mp4WriteU16(s, static_cast<uint16_t>(items.size())))
    return fail(kMp4ShortWrite);
  for (const Mp4ItemLocation& item : items) {
    if (!Mp4WriteU16(s, item.item_ID) || !Mp4WriteU16(s, item.data_reference_index)) return fail(kMp4ShortWrite);
    if (!Mp4WriteSized(s, base_offset_size, item.base_offset, lastError)) return false;
    if (!Mp4WriteU16(s, static_cast<uint16_t>(item.extents.size()))) return fail(kMp4ShortWrite);
    for (const Mp4ItemExtent& e : item.extents) {
      if (!Mp4WriteSized(s, offset_size, e.extent_offset, lastError) ||
          !Mp4WriteSized(s, length_size, e.extent_length, lastError))
        return false;
    }
  }
  return true;
}

int64_t Mp4ItemLocationBox::updateSize() {
  // 4 is the two width bytes and the 16-bit item count. One item with a 4-byte base and one extent
  // of 4 + 4 bytes gives 4 + 6 + 4 + 8 = 22.
  int64_t content = 4;
  const int64_t extentBytes = offset_size + length_size;
  for (const Mp4ItemLocation& item : items) {
    content += 6 + base_offset_size + static_cast<int64_t>(item.extents.size()) * extentBytes;
  }
  return setContentSize(content);
}
