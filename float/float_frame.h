#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "float/float_constants.h"

// One frame of the float coding, per channel: the multiplier, the shift and
// what each sample needs beside its integer part I.
constexpr uint8_t kRawRoom = 0xFF;

struct FloatChannelFrame {
  uint32_t acf = 0;                // multiplier (0 or 1.0f: none)
  bool partial = false;            // encoder: it fits only partially
  int shiftCode = kShiftCodeBias;  // shift + 127
  int byteCount = 0;               // u: bytes of the largest difference, 0..3
  // Per sample: the mantissa difference, or for a raw sample (I = 0) its
  // whole float word.
  std::vector<uint32_t> slot;
  // Per sample: 24 - bit length of |I|, the difference bits a sample has
  // room for without a multiplier; kRawRoom for a raw sample.
  std::vector<uint8_t> room;
  // Encoder's analysis: x / A per sample as float bits, 0 for samples that
  // take no part; complete for the multiplier yAcf (0: for none).
  std::vector<uint32_t> y;
  uint32_t yAcf = 0;
};

struct FloatFrame {
  int length = 0;  // samples per channel of the current frame
  int capacity = 0;
  std::vector<FloatChannelFrame> ch;

  void Init(int channels, int frameLength);
};

inline bool HasMultiplier(uint32_t acf) { return acf != 0 && acf != kFloatOne; }
// 0 stands for 1.0f wherever a multiplier is sent or compared.
inline uint32_t SentMultiplier(uint32_t acf) { return acf == 0 ? kFloatOne : acf; }

// J, the difference bits of a non-raw sample: with a multiplier 8u (23 for
// u = 3), without one min(8u, room).
inline int DifferenceBits(int room, int byteCount, bool multiplier) {
  if (multiplier) return byteCount == 3 ? 23 : 8 * byteCount;
  return room < 8 * byteCount ? room : 8 * byteCount;
}

// Room of an integer part: 24 - bit length of |I| (0 when longer), kRawRoom
// for 0.
uint8_t IntPartRoom(int32_t i);
