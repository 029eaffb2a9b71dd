/*
 * Creates and resets the float coding's state; both sides must reset at the same frames.
 */
#include "float/float_state.h"

void FloatState::Init(int channels) {
  ch.assign(static_cast<size_t>(channels > 0 ? channels : 0), FloatChannelState{});
  mlz.Reset();
}

void FloatState::RandomAccessReset() {
  for (auto& c : ch) {
    c.acf = 0;
    c.partial = false;
    c.shiftCode = kShiftCodeBias;
  }
  mlz.Reset();
}
