#pragma once
// The box factory of the ALS track reader: the ALS factory, made tolerant of
// what other MP4 tools put beside an ALS track, so that a file tagged or
// extended by them still decodes:
// - sample entries of handlers without an entry class (chapter text, time
//   codes, subtitles) are kept as bytes, as hint entries are;
// - a 'hdlr' name may be anything (QuickTime's counted strings, the two NUL
//   bytes of some taggers, no NUL at all): the name is the text up to the
//   first NUL, and the bytes are kept as they were.
#include "mp4/als_box_factory.h"
#include "mp4/media_handler_boxes.h"

class TolerantHandlerBox : public Mp4HandlerBox {
 public:
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  std::vector<uint8_t> nameBytes;  // everything after the fixed fields
};

class TrackReaderFactory : public AlsBoxFactory {
 public:
  std::unique_ptr<Mp4Box> createBox(uint32_t type) override;
  std::unique_ptr<Mp4SampleEntry> createSampleEntry(uint32_t handlerType) override;
};
