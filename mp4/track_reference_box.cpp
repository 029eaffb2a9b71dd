/*
 * Reads and writes a plain run of 32-bit track IDs that has no count field, so the box size alone
 * tells how many there are.
 */
#include "mp4/track_reference_box.h"

#include "mp4/box_stream_io.h"
#include "mp4/mp4_errors.h"

Mp4TrackReferenceTypeBox::Mp4TrackReferenceTypeBox(uint32_t t) : Mp4Box(t) {}

bool Mp4TrackReferenceTypeBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  track_IDs.clear();
  bool failed = false;
  // The loop also ends when before reports an error, which is why failed is tested again before
  // the end check.
  while (before(s, failed)) {
    uint32_t id = 0;
    if (!Mp4ReadU32(s, id)) return fail(kMp4ShortRead);
    if (id == 0) return fail(kMp4TrackIdZero);
    track_IDs.push_back(id);
  }
  return !failed && checkEnd(s);
}

bool Mp4TrackReferenceTypeBox::write(ByteStream& s) {
  if (!writeHeader(s)) return false;
  bool ok = true;
  for (size_t i = 0; ok && i < track_IDs.size(); ++i) ok = Mp4WriteU32(s, track_IDs[i]);
  return ok || fail(kMp4ShortWrite);
}

int64_t Mp4TrackReferenceTypeBox::updateSize() { return setContentSize(4 * static_cast<int64_t>(track_IDs.size())); }
