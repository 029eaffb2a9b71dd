/*
 * Converts the record between its byte form and OrigAudioFileInfoRecord, through free functions
 * that take the stream and an error slot and so work without a box. OafiDataBox adds the full box
 * header around them and passes its own lastError as that slot.
 */
#include "mp4/oafi_data_box.h"

#include "io/audio_format.h"
#include "io/byte_order.h"
#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/mp4_errors.h"

namespace {
constexpr int64_t kFixedBytes = 7;
}

int64_t OafiRecordSize(const OrigAudioFileInfoRecord& r) {
  // File type 15 with the text "audio/x" takes 7 + 7 + 1 = 15 bytes; with other types the text is
  // neither counted nor written.
  return kFixedBytes + (r.file_type == kFileMime ? static_cast<int64_t>(r.original_MIME_type.size()) + 1 : 0);
}

bool ReadOafiRecord(ByteStream& s, int64_t bound, OrigAudioFileInfoRecord& r, int32_t& error) {
  uint8_t b[kFixedBytes];
  r.original_MIME_type.clear();
  if (bound < kFixedBytes || !Mp4ReadBytes(s, b, kFixedBytes)) {
    error = kMp4ShortRead;
    return false;
  }
  r.file_type = b[0] >> 4;
  r.header_item_ID = LoadU16BE(b + 1);
  r.trailer_item_ID = LoadU16BE(b + 3);
  r.aux_item_ID = LoadU16BE(b + 5);
  return r.file_type != kFileMime || Mp4ReadString(s, bound - kFixedBytes, r.original_MIME_type, error);
}

bool WriteOafiRecord(ByteStream& s, const OrigAudioFileInfoRecord& r, int32_t& error) {
  // Checked because the shift below would drop the high bits: 16 << 4 is 256, stored as 0.
  if (r.file_type > 15) {
    error = kMp4LengthOverflow;
    return false;
  }
  uint8_t b[kFixedBytes];
  b[0] = static_cast<uint8_t>(r.file_type << 4);
  StoreU16BE(b + 1, r.header_item_ID);
  StoreU16BE(b + 3, r.trailer_item_ID);
  StoreU16BE(b + 5, r.aux_item_ID);
  bool ok = Mp4WriteBytes(s, b, kFixedBytes);
  if (ok && r.file_type == kFileMime) ok = Mp4WriteString(s, r.original_MIME_type);
  if (!ok) error = kMp4ShortWrite;
  return ok;
}

OafiDataBox::OafiDataBox() : Mp4FullBox(box::kData) {}

bool OafiDataBox::read(ByteStream& s) {
  int64_t left = 0;
  return readHeader(s) && bytesLeft(s, left) && ReadOafiRecord(s, left, record, lastError) && checkEnd(s);
}

bool OafiDataBox::write(ByteStream& s) { return writeHeader(s) && WriteOafiRecord(s, record, lastError); }

int64_t OafiDataBox::updateSize() { return setContentSize(OafiRecordSize(record)); }
