/*
 * Reads, writes and sizes the handler box and the media headers of sound, video and hint tracks. A
 * read takes the full box header, then the fields in stream order, and ends with checkEnd, so a
 * box with bytes left over fails. A write mirrors its read field for field and puts zeros where
 * the read skips. The numbers given to setContentSize are the sums of those field widths;
 * updateSize has to run before a write, because writeHeader emits the stored size as it stands.
 */
#include "mp4/media_handler_boxes.h"

#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/mp4_errors.h"

// ---------------------------------------------------------------- hdlr

Mp4HandlerBox::Mp4HandlerBox() : Mp4FullBox(box::kHdlr) {}

bool Mp4HandlerBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  // The 4 bytes before handler_type and the 12 after it are not kept, so a box that is read and
  // written again holds zeros there.
  if (!Mp4SkipBytes(s, 4) || !Mp4ReadU32(s, handler_type) || !Mp4SkipBytes(s, 12)) return fail(kMp4ShortRead);
  return readString(s, name) && checkEnd(s);
}

bool Mp4HandlerBox::write(ByteStream& s) {
  if (!writeHeader(s)) return false;
  const bool ok =
      Mp4WriteZeros(s, 4) && Mp4WriteU32(s, handler_type) && Mp4WriteZeros(s, 12) && Mp4WriteString(s, name);
  return ok || fail(kMp4ShortWrite);
}

// 4 + 4 + 12 bytes of fixed fields and the closing NUL make 21; a name of 5 characters gives a
// content of 26.
int64_t Mp4HandlerBox::updateSize() { return setContentSize(21 + static_cast<int64_t>(name.size())); }

// ---------------------------------------------------------------- smhd

Mp4SoundMediaHeaderBox::Mp4SoundMediaHeaderBox() : Mp4FullBox(box::kSmhd) {}

bool Mp4SoundMediaHeaderBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  if (!Mp4ReadU16(s, balance) || !Mp4SkipBytes(s, 2)) return fail(kMp4ShortRead);
  return checkEnd(s);
}

bool Mp4SoundMediaHeaderBox::write(ByteStream& s) {
  return writeHeader(s) && ((Mp4WriteU16(s, balance) && Mp4WriteZeros(s, 2)) || fail(kMp4ShortWrite));
}

int64_t Mp4SoundMediaHeaderBox::updateSize() { return setContentSize(4); }

// ---------------------------------------------------------------- vmhd

Mp4VideoMediaHeaderBox::Mp4VideoMediaHeaderBox() : Mp4FullBox(box::kVmhd) {}

bool Mp4VideoMediaHeaderBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  const bool ok = Mp4ReadU16(s, graphicsmode) && Mp4ReadU16(s, opcolor[0]) && Mp4ReadU16(s, opcolor[1]) &&
                  Mp4ReadU16(s, opcolor[2]);
  return (ok || fail(kMp4ShortRead)) && checkEnd(s);
}

bool Mp4VideoMediaHeaderBox::write(ByteStream& s) {
  if (!writeHeader(s)) return false;
  const bool ok = Mp4WriteU16(s, graphicsmode) && Mp4WriteU16(s, opcolor[0]) && Mp4WriteU16(s, opcolor[1]) &&
                  Mp4WriteU16(s, opcolor[2]);
  return ok || fail(kMp4ShortWrite);
}

// Four 16-bit fields: graphicsmode and the three opcolor values.
int64_t Mp4VideoMediaHeaderBox::updateSize() { return setContentSize(8); }

// ---------------------------------------------------------------- hmhd

Mp4HintMediaHeaderBox::Mp4HintMediaHeaderBox() : Mp4FullBox(box::kHmhd) {}

bool Mp4HintMediaHeaderBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  const bool ok =
      Mp4ReadU16(s, maxPDUsize) && Mp4ReadU16(s, avgPDUsize) && Mp4ReadU32(s, maxbitrate) && Mp4ReadU32(s, avgbitrate);
  return (ok || fail(kMp4ShortRead)) && checkEnd(s);
}

bool Mp4HintMediaHeaderBox::write(ByteStream& s) {
  if (!writeHeader(s)) return false;
  const bool ok = Mp4WriteU16(s, maxPDUsize) && Mp4WriteU16(s, avgPDUsize) && Mp4WriteU32(s, maxbitrate) &&
                  Mp4WriteU32(s, avgbitrate);
  return ok || fail(kMp4ShortWrite);
}

// Two 16-bit and two 32-bit fields: 2 + 2 + 4 + 4 = 12.
int64_t Mp4HintMediaHeaderBox::updateSize() { return setContentSize(12); }
