#pragma once
// The file type box and the three headers with creation and modification
// times: movie ('mvhd'), track ('tkhd') and media ('mdhd'). Version 0 holds
// the times and the duration in 32 bits, any other version in 64 bits;
// writing version 0 fails (kMp4LengthOverflow) when a value needs more.
#include <vector>

#include "mp4/mp4_box.h"

class Mp4FileTypeBox : public Mp4Box {
 public:
  Mp4FileTypeBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint32_t major_brand = 0;
  uint32_t minor_version = 0;
  std::vector<uint32_t> compatible_brands;
};

class Mp4MovieHeaderBox : public Mp4FullBox {
 public:
  Mp4MovieHeaderBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint64_t creation_time = 0;
  uint64_t modification_time = 0;
  uint32_t timescale = 0;
  uint64_t duration = 0;
  uint32_t rate = 0x00010000;
  uint16_t volume = 0x0100;
  uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
  uint32_t next_track_ID = 0;
};

class Mp4TrackHeaderBox : public Mp4FullBox {
 public:
  Mp4TrackHeaderBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint64_t creation_time = 0;
  uint64_t modification_time = 0;
  uint32_t track_ID = 0;
  uint64_t duration = 0;
  uint16_t layer = 0;
  uint16_t alternate_group = 0;
  uint16_t volume = 0x0100;
  uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
  uint32_t width = 0;
  uint32_t height = 0;
};

class Mp4MediaHeaderBox : public Mp4FullBox {
 public:
  Mp4MediaHeaderBox();
  bool read(ByteStream& s) override;
  // Also fails (kMp4LengthOverflow) for a language character whose stored
  // letter (character minus 0x60) does not fit 5 bits.
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint64_t creation_time = 0;
  uint64_t modification_time = 0;
  uint32_t timescale = 0;
  uint64_t duration = 0;
  // ISO 639-2/T code as three characters ('und'); stored as 5-bit letters.
  uint8_t language[3] = {'u', 'n', 'd'};
};
