/*
 * Finds the stream's end by seeking there and back, then lets the factory parse one parentless box
 * after another up to it.
 */
#include "mp4/box_file.h"

#include "mp4/mp4_errors.h"

bool ParseBoxFile(ByteStream& s, Mp4BoxFactory& factory, Mp4ChildList& boxes, int32_t& error) {
  const int64_t start = s.tell();
  if (start < 0) {
    error = kMp4TellFailed;
    return false;
  }
  if (!s.seek(0, kSeekEnd)) {
    error = kMp4SeekFailed;
    return false;
  }
  const int64_t end = s.tell();
  if (end < 0 || !s.seek(start, kSeekStart)) {
    error = end < 0 ? kMp4TellFailed : kMp4SeekFailed;
    return false;
  }
  // When start equals end nothing is parsed and the call succeeds.
  for (int64_t at = start; at < end;) {
    std::unique_ptr<Mp4Box> b = factory.parseBox(s, nullptr);
    if (!b) {
      error = factory.lastError;
      return false;
    }
    boxes.append(std::move(b));
    // The position after each box decides where the next one starts, so each read must finish at
    // its box's end.
    at = s.tell();
    if (at < 0) {
      error = kMp4TellFailed;
      return false;
    }
  }
  return true;
}

bool WriteBoxFile(ByteStream& s, const Mp4ChildList& boxes, int32_t& error) { return WriteChildBoxes(s, boxes, error); }
