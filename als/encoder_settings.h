#pragma once
#include <cstdint>
#include <vector>

// Every setting of a compression run, with the defaults an encoder starts
// from. The setters of AlsEncoder apply the range rules; the header step
// completes the derived ones.
struct EncoderSettings {
  int32_t frameLength = 0;       // 0 = automatic; the coded N after the header step
  int16_t maxOrder = 10;
  bool adaptiveOrder = false;
  int16_t jointStereo = -1;      // before the header step: -1 off, 0 on; after it 0/1
  int16_t randomAccess = 0;      // tenths of a second, -1 every frame, 0 off
  bool lsbCheck = false;
  bool bgmc = false;
  int32_t mccGroups = 0;         // channel-group count
  bool mccOnly = false;
  int16_t rlsLms = 0;
  int rlsLmsExtension = 0;       // extension flags, 7 whenever RLS-LMS is on
  bool ltp = false;
  bool orderSearch = false;      // --best: block orders and windows chosen by coded size
  int16_t bsLevel = 0;           // block-switching level 0..5
  int16_t acfMode = 0;           // 0..3
  float acfGain = 0.0f;
  bool mlz = false;
  int16_t fileType = 0;
  bool msbFirst = false;
  int32_t channels = 2;
  int16_t resolution = 16;
  int16_t intResolution = 16;
  int16_t sampleType = 0;        // 0 integer, 1 float
  int64_t samples = 0;
  int32_t sampleRate = 44100;
  int64_t headerSize = 0;
  int64_t trailerSize = 0;
  bool rawMode = false;
  std::vector<int32_t> channelOrder;  // coded channel i is input channel channelOrder[i]
  uint8_t coefTable = 0;
  bool sbPart = true;
  int16_t raFlag = 1;            // 0 none, 1 in the frames, 2 in the header
  bool chanConfig = false;
  bool crc = true;

  bool Floating() const { return sampleType == 1; }
};
