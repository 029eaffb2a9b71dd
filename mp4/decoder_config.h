#pragma once
// DecoderConfigDescriptor (tag 4) with its DecoderSpecificInfo (tag 5), the
// part of an ES_Descriptor that names the stream's coding and carries its
// configuration bytes (for an ALS track the AudioSpecificConfig).
#include <cstdio>
#include <vector>

#include "mp4/descriptor.h"

class DecoderSpecificInfo : public Mp4Descriptor {
 public:
  DecoderSpecificInfo();
  bool read(ByteStream& s) override;
  // Fails with kDescBadLength for 2^32 bytes or more.
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  std::vector<uint8_t> data;
};

// objectTypeIndication, then one word of streamType (6 bits), upStream, a
// reserved bit (written 1) and bufferSizeDB (24 bits), maxBitrate,
// avgBitrate, and exactly one DecoderSpecificInfo. Bit fields are written
// masked to their widths.
class DecoderConfigDescriptor : public Mp4Descriptor {
 public:
  DecoderConfigDescriptor();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint8_t objectTypeIndication = 0;
  uint8_t streamType = 0;
  bool upStream = false;
  uint32_t bufferSizeDB = 0;
  uint32_t maxBitrate = 0;
  uint32_t avgBitrate = 0;
  DecoderSpecificInfo decSpecificInfo;
};

namespace descriptor {
constexpr uint8_t kObjectTypeAudio = 0x40;  // ISO/IEC 14496-3 audio
constexpr uint8_t kStreamTypeAudio = 5;
}  // namespace descriptor

// bufferSizeDB for a largest sample of `bytes`: the value itself, or its low
// 24 bits after the range warning on `warnings` when it does not fit.
uint32_t FitBufferSizeDB(uint32_t bytes, std::FILE* warnings = stderr);
