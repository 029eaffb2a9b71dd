#pragma once
// SLConfigDescriptor (tag 6): the sync layer settings of an elementary
// stream. With predefined not 0 only that byte is present; with 0 the full
// set follows, the start time stamps (when useTimeStampsFlag is clear) in
// ceil(timeStampLength / 8) whole bytes. Time stamps longer than 64 bits
// cannot be held and fail with kDescBadLength.
#include "mp4/descriptor.h"

class SlConfigDescriptor : public Mp4Descriptor {
 public:
  SlConfigDescriptor();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint8_t predefined = 0;
  bool useAccessUnitStartFlag = false;
  bool useAccessUnitEndFlag = false;
  bool useRandomAccessPointFlag = false;
  bool hasRandomAccessUnitsOnlyFlag = false;
  bool usePaddingFlag = false;
  bool useTimeStampsFlag = false;
  bool useIdleFlag = false;
  bool durationFlag = false;
  uint32_t timeStampResolution = 0;
  uint32_t OCRResolution = 0;
  uint8_t timeStampLength = 0;
  uint8_t OCRLength = 0;
  uint8_t AU_Length = 0;
  uint8_t instantBitrateLength = 0;
  uint8_t degradationPriorityLength = 0;  // 4 bits
  uint8_t AU_seqNumLength = 0;            // 5 bits
  uint8_t packetSeqNumLength = 0;         // 5 bits
  uint32_t timeScale = 0;
  uint16_t accessUnitDuration = 0;
  uint16_t compositionUnitDuration = 0;
  uint64_t startDecodingTimeStamp = 0;
  uint64_t startCompositionTimeStamp = 0;

 private:
  int timeStampBytes() const { return (timeStampLength + 7) / 8; }
};
