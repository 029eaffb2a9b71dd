/*
 * Reads, writes and sizes the boxes that describe the items of a 'meta' box. Each read starts with
 * the header, whose version decides the layout of an item entry, and ends by making sure the
 * content was used up. The list box leaves its entries to the shared child helpers and handles
 * only the 16-bit count itself. As elsewhere, updateSize must mirror write byte for byte, so a
 * field added to one has to be added to the other.
 */
#include "mp4/item_boxes.h"

#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/mp4_errors.h"

namespace {
// The extra byte is the string's terminating zero, so an empty string still counts as 1.
int64_t StringBytes(const std::string& s) { return static_cast<int64_t>(s.size()) + 1; }
}  // namespace

// ---------------------------------------------------------------- iinf

Mp4ItemInfoBox::Mp4ItemInfoBox() : Mp4FullBox(box::kIinf) {}

bool Mp4ItemInfoBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  // Drops entries from an earlier read, so that reading into a used object does not mix old and
  // new ones.
  entries.clear();
  uint16_t entry_count = 0;
  if (!Mp4ReadU16(s, entry_count)) return fail(kMp4ShortRead);
  return ReadCountedBoxes(*this, s, entry_count, entries) && checkEnd(s);
}

bool Mp4ItemInfoBox::write(ByteStream& s) {
  // The count is stored in 16 bits. Checking it before the header means a refused list leaves
  // nothing in the stream.
  if (entries.count() > 0xFFFF) return fail(kMp4TooManyEntries);
  if (!writeHeader(s)) return false;
  if (!Mp4WriteU16(s, static_cast<uint16_t>(entries.count()))) return fail(kMp4ShortWrite);
  return WriteChildBoxes(s, entries, lastError);
}

int64_t Mp4ItemInfoBox::updateSize() {
  if (entries.count() > 0xFFFF) return failSize(kMp4TooManyEntries);
  // The sum starts with the two bytes of entry_count.
  int64_t sum = 2;
  if (!addSize(sum, SumChildSizes(entries), kMp4LengthOverflow)) return -1;
  return setContentSize(sum);
}

Mp4Box* Mp4ItemInfoBox::nextChild(const Mp4Box* after) const { return entries.nextAfter(after); }

// ---------------------------------------------------------------- infe

Mp4ItemInfoEntryBox::Mp4ItemInfoEntryBox() : Mp4FullBox(box::kInfe) {}

bool Mp4ItemInfoEntryBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  // Version 0 returns before it reaches most of these fields, so without the reset a reused object
  // would keep values from an earlier entry.
  content_encoding.clear();
  content_location.clear();
  content_MD5.clear();
  group_ids.clear();
  has_content_encoding = false;
  content_length = transfer_length = 0;
  if (!Mp4ReadU16(s, item_ID) || !Mp4ReadU16(s, item_protection_index)) return fail(kMp4ShortRead);
  if (!readString(s, item_name) || !readString(s, content_type)) return false;
  if (version == 0) {
    bool failed = false;
    // Version 0 has no flag for the optional string; only bytes remaining in the box reveal it.
    // failed tells an error in that test apart from a plain end of the box.
    if (before(s, failed)) {
      has_content_encoding = true;
      if (!readString(s, content_encoding)) return false;
    }
    return !failed && checkEnd(s);
  }
  if (!readString(s, content_encoding) || !readString(s, content_location) || !readString(s, content_MD5)) return false;
  uint8_t entry_count = 0;
  if (!Mp4ReadU32(s, content_length) || !Mp4ReadU32(s, transfer_length) || !Mp4ReadU8(s, entry_count))
    return fail(kMp4ShortRead);
  int64_t left = 0;
  if (!bytesLeft(s, left)) return false;
  // An exact match is asked for, which serves two ends: no memory is taken for IDs the box cannot
  // hold, and no closing checkEnd is needed. An entry_count of 3 requires exactly 12 bytes left.
  if (left != 4 * int64_t(entry_count)) return fail(kMp4BadEnd);
  group_ids.resize(entry_count);
  for (uint32_t& id : group_ids) {
    if (!Mp4ReadU32(s, id)) return fail(kMp4ShortRead);
  }
  return true;
}

bool Mp4ItemInfoEntryBox::write(ByteStream& s) {
  // The group count goes out as a single byte. Version 0 does not write group IDs, so the limit
  // does not apply to it.
  if (version != 0 && group_ids.size() > 0xFF) return fail(kMp4LengthOverflow);
  if (!writeHeader(s)) return false;
  bool ok = Mp4WriteU16(s, item_ID) && Mp4WriteU16(s, item_protection_index) && Mp4WriteString(s, item_name) &&
            Mp4WriteString(s, content_type);
  if (version == 0) {
    if (ok && has_content_encoding) ok = Mp4WriteString(s, content_encoding);
    return ok || fail(kMp4ShortWrite);
  }
  ok = ok && Mp4WriteString(s, content_encoding) && Mp4WriteString(s, content_location) &&
       Mp4WriteString(s, content_MD5) && Mp4WriteU32(s, content_length) && Mp4WriteU32(s, transfer_length) &&
       Mp4WriteU8(s, static_cast<uint8_t>(group_ids.size()));
  // ok is part of the loop condition, so the first failed write stops the rest.
  for (size_t i = 0; ok && i < group_ids.size(); ++i) ok = Mp4WriteU32(s, group_ids[i]);
  return ok || fail(kMp4ShortWrite);
}

int64_t Mp4ItemInfoEntryBox::updateSize() {
  // 4 covers the two 16-bit IDs. In version 0, a one-letter item_name and an empty content_type
  // give 4 + 2 + 1 = 7.
  int64_t content = 4 + StringBytes(item_name) + StringBytes(content_type);
  if (version == 0) {
    if (has_content_encoding) content += StringBytes(content_encoding);
  } else {
    // 9 is the two 32-bit lengths plus the group count byte.
    content += StringBytes(content_encoding) + StringBytes(content_location) + StringBytes(content_MD5) + 9 +
               4 * static_cast<int64_t>(group_ids.size());
  }
  return setContentSize(content);
}

// ---------------------------------------------------------------- pitm

Mp4PrimaryItemBox::Mp4PrimaryItemBox() : Mp4FullBox(box::kPitm) {}

bool Mp4PrimaryItemBox::read(ByteStream& s) {
  return readHeader(s) && (Mp4ReadU16(s, item_ID) || fail(kMp4ShortRead)) && checkEnd(s);
}

bool Mp4PrimaryItemBox::write(ByteStream& s) {
  return writeHeader(s) && (Mp4WriteU16(s, item_ID) || fail(kMp4ShortWrite));
}

int64_t Mp4PrimaryItemBox::updateSize() { return setContentSize(2); }

// ---------------------------------------------------------------- xml, bxml

Mp4XmlBox::Mp4XmlBox() : Mp4FullBox(box::kXml) {}

bool Mp4XmlBox::read(ByteStream& s) { return readHeader(s) && readString(s, xml) && checkEnd(s); }

bool Mp4XmlBox::write(ByteStream& s) { return writeHeader(s) && (Mp4WriteString(s, xml) || fail(kMp4ShortWrite)); }

int64_t Mp4XmlBox::updateSize() { return setContentSize(StringBytes(xml)); }

Mp4BinaryXmlBox::Mp4BinaryXmlBox() : Mp4FullBox(box::kBxml) {}

bool Mp4BinaryXmlBox::read(ByteStream& s) { return readHeader(s) && readContentBytes(s, data); }

bool Mp4BinaryXmlBox::write(ByteStream& s) {
  return writeHeader(s) && (Mp4WriteBytes(s, data.data(), data.size()) || fail(kMp4ShortWrite));
}

// Unlike the text form, binary data has no terminator, so its length alone is the content.
int64_t Mp4BinaryXmlBox::updateSize() { return setContentSize(static_cast<int64_t>(data.size())); }
