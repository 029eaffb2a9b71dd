/*
 * Keeps a box's content as plain bytes: reading fills payload, updateSize takes the content length
 * from it, and writing copies it out after the header.
 */
#include "mp4/raw_box.h"

#include "mp4/box_stream_io.h"
#include "mp4/mp4_errors.h"

bool Mp4RawBox::read(ByteStream& s) { return readHeader(s) && readContentBytes(s, payload); }

bool Mp4RawBox::write(ByteStream& s) {
  if (!writeHeader(s)) return false;
  if (contentSize() == 0) return true;
  return Mp4WriteBytes(s, payload.data(), payload.size()) || fail(kMp4ShortWrite);
}

int64_t Mp4RawBox::updateSize() { return setContentSize(static_cast<int64_t>(payload.size())); }
