/*
 * Reads, writes and sizes boxes made of an optional prefix followed by children, with the header
 * handled first and the prefix left to virtual hooks.
 */
#include "mp4/container_box.h"

#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/mp4_errors.h"

bool Mp4ContainerBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  // Drops earlier children, so reading again replaces them.
  children.clear();
  return readPrefix(s) && ReadChildBoxes(*this, s, children);
}

bool Mp4ContainerBox::write(ByteStream& s) {
  if (!writeHeader(s) || !writePrefix(s)) return false;
  return WriteChildBoxes(s, children, lastError);
}

int64_t Mp4ContainerBox::updateSize() {
  int64_t sum = prefixSize();
  if (!addSize(sum, SumChildSizes(children), kMp4BadEnd)) return -1;
  return setContentSize(sum);
}

Mp4Box* Mp4ContainerBox::nextChild(const Mp4Box* after) const { return children.nextAfter(after); }

// ---------------------------------------------------------------- meta

Mp4MetaBox::Mp4MetaBox() : Mp4ContainerBox(box::kMeta) {}

bool Mp4MetaBox::readPrefix(ByteStream& s) {
  hasVersionAndFlags = false;
  // Content too short for the word cannot hold a prefix.
  if (contentSize() < 4) return true;
  uint32_t word = 0;
  if (!Mp4ReadU32(s, word)) return fail(kMp4ShortRead);
  if (word == 0) {
    hasVersionAndFlags = true;
    return true;
  }
  // A nonzero word is the first child's size, so it is given back for the child's own header.
  return s.seek(-4, kSeekCurrent) || fail(kMp4SeekFailed);
}

bool Mp4MetaBox::writePrefix(ByteStream& s) { return !hasVersionAndFlags || Mp4WriteU32(s, 0) || fail(kMp4ShortWrite); }
