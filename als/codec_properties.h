#pragma once
#include <cstdint>

// Coding-tool values of a stream header, for the stream report.
struct CodecProperties {
  int32_t frameLength = 0;    // N
  uint8_t adaptiveOrder = 0;
  uint8_t jointStereo = 0;
  uint8_t bsLevel = 0;        // 0, 3, 4 or 5
  uint16_t randomAccess = 0;  // distance in frames, 0 = off
  uint8_t bgmc = 0;
  uint16_t maxOrder = 0;
  uint8_t mcc = 0;
  uint8_t ltp = 0;
  uint8_t raFlag = 0;
  uint8_t crcEnabled = 0;
};
