/*
 * Handles the table that says where a track's media data lies, and its two kinds of entry. The
 * table reads a count and lets the factory create the entries, whose text is a location or a name
 * with a location. For each box, read, write and updateSize must agree on which fields are
 * present.
 */
#include "mp4/data_reference_boxes.h"

#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/mp4_errors.h"

namespace {
constexpr uint32_t kSelfContained = 1;  // 'url ' flags: media in the same file
}

// ---------------------------------------------------------------- dref

Mp4DataReferenceBox::Mp4DataReferenceBox() : Mp4FullBox(box::kDref) {}

bool Mp4DataReferenceBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  entries.clear();
  uint32_t entry_count = 0;
  if (!Mp4ReadU32(s, entry_count)) return fail(kMp4ShortRead);
  if (!ReadCountedBoxes(*this, s, entry_count, entries)) return false;
  // The factory accepts any box, unknown ones as raw boxes, so the entry types are checked once
  // all are parsed.
  for (Mp4Box* e = entries.nextAfter(nullptr); e; e = entries.nextAfter(e)) {
    if (e->type != box::kUrl && e->type != box::kUrn) return fail(kMp4BadDataEntry);
  }
  return checkEnd(s);
}

bool Mp4DataReferenceBox::write(ByteStream& s) {
  // The count is stored in 32 bits, so a longer list is refused before any byte is written.
  if (entries.count() > 0xFFFFFFFFu) return fail(kMp4LengthOverflow);
  if (!writeHeader(s)) return false;
  if (!Mp4WriteU32(s, static_cast<uint32_t>(entries.count()))) return fail(kMp4ShortWrite);
  return WriteChildBoxes(s, entries, lastError);
}

int64_t Mp4DataReferenceBox::updateSize() {
  // Starts with the four bytes of the entry count.
  int64_t sum = 4;
  if (!addSize(sum, SumChildSizes(entries), kMp4LengthOverflow)) return -1;
  return setContentSize(sum);
}

Mp4Box* Mp4DataReferenceBox::nextChild(const Mp4Box* after) const { return entries.nextAfter(after); }

// ---------------------------------------------------------------- url

Mp4DataEntryUrlBox::Mp4DataEntryUrlBox() : Mp4FullBox(box::kUrl) {}

bool Mp4DataEntryUrlBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  location.clear();
  // The whole flags value is compared, so flags of 1 mean no string follows, while 0 or 3 require
  // one.
  if (flags != kSelfContained && !readString(s, location)) return false;
  return checkEnd(s);
}

bool Mp4DataEntryUrlBox::write(ByteStream& s) {
  if (!writeHeader(s)) return false;
  return flags == kSelfContained || Mp4WriteString(s, location) || fail(kMp4ShortWrite);
}

int64_t Mp4DataEntryUrlBox::updateSize() {
  // The extra byte is the closing NUL: "abc" takes 4 bytes, and an empty location still takes 1.
  return setContentSize(flags == kSelfContained ? 0 : static_cast<int64_t>(location.size()) + 1);
}

// ---------------------------------------------------------------- urn

Mp4DataEntryUrnBox::Mp4DataEntryUrnBox() : Mp4FullBox(box::kUrn) {}

bool Mp4DataEntryUrnBox::read(ByteStream& s) {
  // Both strings are required, name first, and the bytes must then meet the box's end.
  return readHeader(s) && readString(s, name) && readString(s, location) && checkEnd(s);
}

bool Mp4DataEntryUrnBox::write(ByteStream& s) {
  return writeHeader(s) && ((Mp4WriteString(s, name) && Mp4WriteString(s, location)) || fail(kMp4ShortWrite));
}

int64_t Mp4DataEntryUrnBox::updateSize() {
  // Two NULs are added: a name of 2 and a location of 3 characters take 7 bytes.
  return setContentSize(static_cast<int64_t>(name.size() + location.size()) + 2);
}
