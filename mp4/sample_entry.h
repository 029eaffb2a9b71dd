#pragma once
// The entries of a sample description ('stsd'). Every entry starts with six
// reserved bytes (written 0, ignored on reading) and data_reference_index;
// the fields of its kind follow, then, for audio and visual entries, child
// boxes up to the end of the entry. The base factory's entries are created
// with type 0 and take the type of the entry they read.
#include <vector>

#include "mp4/child_list.h"
#include "mp4/mp4_box.h"

class Mp4SampleEntry : public Mp4Box {
 public:
  using Mp4Box::Mp4Box;
  // The content excludes the reserved bytes and data_reference_index.
  int64_t contentSize() const override;
  int64_t setContentSize(int64_t content) override;

  uint16_t data_reference_index = 0;

 protected:
  bool readHeader(ByteStream& s);
  bool writeHeader(ByteStream& s);
};

// Handler 'soun'.
class Mp4AudioSampleEntry : public Mp4SampleEntry {
 public:
  explicit Mp4AudioSampleEntry(uint32_t type = 0) : Mp4SampleEntry(type) {}
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  Mp4Box* nextChild(const Mp4Box* after) const override;

  static constexpr int64_t kFieldBytes = 20;
  uint16_t channelcount = 0;
  uint16_t samplesize = 0;
  uint32_t samplerate = 0;  // 16.16 fixed point
  Mp4ChildList children;

 protected:
  // The header and the audio fields, without children.
  bool readFields(ByteStream& s);
  bool writeFields(ByteStream& s);
};

// Handler 'vide'.
class Mp4VisualSampleEntry : public Mp4SampleEntry {
 public:
  explicit Mp4VisualSampleEntry(uint32_t type = 0) : Mp4SampleEntry(type) {}
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  Mp4Box* nextChild(const Mp4Box* after) const override;

  static constexpr int64_t kFieldBytes = 70;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t horizresolution = 0x00480000;
  uint32_t vertresolution = 0x00480000;
  uint16_t frame_count = 1;
  uint8_t compressorname[32] = {};
  uint16_t depth = 0x0018;
  Mp4ChildList children;
};

// Handler 'hint': the rest of the entry kept as bytes.
class Mp4HintSampleEntry : public Mp4SampleEntry {
 public:
  explicit Mp4HintSampleEntry(uint32_t type = 0) : Mp4SampleEntry(type) {}
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  std::vector<uint8_t> data;
};
