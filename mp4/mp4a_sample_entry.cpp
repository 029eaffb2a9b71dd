/*
 * Handles an entry made of the inherited audio fields and one esds member, which takes the place
 * of the child list in reading, writing, sizing and child walks.
 */
#include "mp4/mp4a_sample_entry.h"

#include "mp4/box_types.h"
#include "mp4/mp4_errors.h"

Mp4aSampleEntry::Mp4aSampleEntry() : Mp4AudioSampleEntry(box::kMp4a) { esds.parent = this; }

bool Mp4aSampleEntry::read(ByteStream& s) {
  if (!readFields(s)) return false;
  esds.parent = this;
  esds.factory = factory;
  // The member's error code is passed up as this entry's own.
  return (esds.read(s) || fail(esds.lastError)) && checkEnd(s);
}

bool Mp4aSampleEntry::write(ByteStream& s) { return writeFields(s) && (esds.write(s) || fail(esds.lastError)); }

int64_t Mp4aSampleEntry::updateSize() {
  const int64_t e = esds.updateSize();
  if (e < 0) return failSize(esds.lastError);
  return setContentSize(kFieldBytes + e);
}

Mp4Box* Mp4aSampleEntry::nextChild(const Mp4Box* after) const {
  return after ? nullptr : const_cast<EsDescriptorBox*>(&esds);
}
