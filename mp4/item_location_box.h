#pragma once
// 'iloc' (version 0 layout): where each item of a 'meta' box lies. Offsets,
// lengths and base offsets take 0, 4 or 8 bytes as the box's size fields
// say; a size of 0 means the field is absent and reads as 0.
#include <vector>

#include "mp4/mp4_box.h"

struct Mp4ItemExtent {
  uint64_t extent_offset;
  uint64_t extent_length;
};

struct Mp4ItemLocation {
  uint16_t item_ID = 0;
  uint16_t data_reference_index = 0;
  uint64_t base_offset = 0;
  std::vector<Mp4ItemExtent> extents;
};

class Mp4ItemLocationBox : public Mp4FullBox {
 public:
  Mp4ItemLocationBox();
  bool read(ByteStream& s) override;
  // Fails for size fields other than 0, 4, 8 (kMp4BadOffsetSize,
  // kMp4BadLengthSize, kMp4BadBaseOffsetSize), more than 65535 items or
  // extents (kMp4TooManyEntries), and values too wide for their size
  // (kMp4LengthOverflow).
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint8_t offset_size = 0;
  uint8_t length_size = 0;
  uint8_t base_offset_size = 0;
  std::vector<Mp4ItemLocation> items;

 private:
  bool checkSizes();
};
