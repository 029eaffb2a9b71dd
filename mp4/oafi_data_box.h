#pragma once
// The source audio file information of an ALS track kept outside its
// configuration: the OrigAudioFileInfoRecord (file type, the item IDs of the
// header, trailer and aux data in 'mdat', and a MIME type for file type 15),
// and the 'data' box of the 'oafi' meta box that holds it.
#include <string>

#include "io/byte_stream.h"
#include "mp4/mp4_box.h"

struct OrigAudioFileInfoRecord {
  uint8_t file_type = 0;         // 4 bits; kFileMime (15): the type is original_MIME_type
  uint16_t header_item_ID = 0;   // 0: none
  uint16_t trailer_item_ID = 0;  // 0: none
  uint16_t aux_item_ID = 0;      // 0: none
  std::string original_MIME_type;
};

// Bytes the record takes: 7, or 8 plus the MIME text with file type 15.
int64_t OafiRecordSize(const OrigAudioFileInfoRecord& r);
// Reads a record of at most `bound` bytes: kMp4ShortRead when the fixed part
// does not fit or the stream ends, kMp4StringTooLong / kMp4StringNoNul for
// the MIME text.
bool ReadOafiRecord(ByteStream& s, int64_t bound, OrigAudioFileInfoRecord& r, int32_t& error);
// Fails (kMp4LengthOverflow) for a file type of 16 or more.
bool WriteOafiRecord(ByteStream& s, const OrigAudioFileInfoRecord& r, int32_t& error);

// 'data' (full box, version 0, flags 0): one record filling the box.
class OafiDataBox : public Mp4FullBox {
 public:
  OafiDataBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  OrigAudioFileInfoRecord record;
};
