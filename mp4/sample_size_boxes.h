#pragma once
// The sample size tables: 'stsz' (one size for all samples, or one u32 per
// sample) and 'stz2' (sizes of 4, 8 or 16 bits). Expansions as in
// sample_table_boxes.h.
#include <vector>

#include "mp4/mp4_box.h"

class Mp4SampleSizeBox : public Mp4FullBox {
 public:
  Mp4SampleSizeBox();
  bool read(ByteStream& s) override;
  // With sample_size 0 fails (kMp4LengthOverflow) unless entry_size holds
  // sample_count sizes.
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  // One size per sample: sample_count copies of sample_size when it is not
  // 0, else the table.
  bool expandSizes(std::vector<uint32_t>& out, uint64_t limit);

  uint32_t sample_size = 0;
  uint32_t sample_count = 0;
  std::vector<uint32_t> entry_size;  // only with sample_size 0
};

class Mp4CompactSampleSizeBox : public Mp4FullBox {
 public:
  Mp4CompactSampleSizeBox();
  bool read(ByteStream& s) override;
  // Fails for a field_size other than 4, 8, 16 (kMp4BadFieldSize), and
  // (kMp4LengthOverflow) for a size too wide for it.
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  bool expandSizes(std::vector<uint32_t>& out, uint64_t limit);

  uint8_t field_size = 16;
  std::vector<uint16_t> entry_size;  // sample_count on writing is its length
};
