/*
 * Sizes a frame's per-channel arrays and works out how many difference bits an integer part leaves
 * room for.
 */
#include "float/float_frame.h"

#include "float/float_record.h"

void FloatFrame::Init(int channels, int frameLength) {
  capacity = frameLength > 0 ? frameLength : 0;
  length = 0;
  ch.assign(static_cast<size_t>(channels > 0 ? channels : 0), FloatChannelFrame{});
  for (auto& c : ch) {
    c.slot.assign(static_cast<size_t>(capacity), 0);
    c.room.assign(static_cast<size_t>(capacity), kRawRoom);
    c.y.assign(static_cast<size_t>(capacity), 0);
  }
}

uint8_t IntPartRoom(int32_t i) {
  if (i == 0) return kRawRoom;
  // Negating as unsigned is defined even for -2^31. For i = -5 the magnitude has 3 bits, leaving
  // room for 21.
  const uint32_t mag = i < 0 ? 0u - static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
  const int b = BitLength(mag);
  return static_cast<uint8_t>(b >= 24 ? 0 : 24 - b);
}
