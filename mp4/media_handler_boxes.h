#pragma once
// The handler box and the media information headers of sound, video and
// hint tracks ('nmhd' has no fields and is a plain Mp4FullBox).
#include <string>

#include "mp4/mp4_box.h"

class Mp4HandlerBox : public Mp4FullBox {
 public:
  Mp4HandlerBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint32_t handler_type = 0;
  std::string name;  // fills the rest of the box, NUL-terminated
};

class Mp4SoundMediaHeaderBox : public Mp4FullBox {
 public:
  Mp4SoundMediaHeaderBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint16_t balance = 0;
};

class Mp4VideoMediaHeaderBox : public Mp4FullBox {
 public:
  Mp4VideoMediaHeaderBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint16_t graphicsmode = 0;
  uint16_t opcolor[3] = {};
};

class Mp4HintMediaHeaderBox : public Mp4FullBox {
 public:
  Mp4HintMediaHeaderBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint16_t maxPDUsize = 0;
  uint16_t avgPDUsize = 0;
  uint32_t maxbitrate = 0;
  uint32_t avgbitrate = 0;
};
