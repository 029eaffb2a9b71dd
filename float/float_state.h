#pragma once
#include <cstdint>
#include <vector>

#include "float/float_constants.h"
#include "float/mlz_coder.h"

// What the float coding carries from frame to frame, on either side. A frame
// job that owns it owns everything the float coding of its frames depends on.
struct FloatChannelState {
  // The channel's multiplier of the last frame: 0 (none found), 1.0f (none)
  // or a float in (1, 2). For the writer and the reader 0 counts as 1.0f.
  uint32_t acf = 0;
  bool partial = false;          // encoder: that multiplier fitted only partially
  int shiftCode = kShiftCodeBias;  // shift + 127 last sent
  int retry = 0;                 // encoder: frames since the last successful multiplier, 0..20
};

struct FloatState {
  std::vector<FloatChannelState> ch;
  MlzCoder mlz;  // one dictionary for every channel and both kinds of data

  // Fresh state for a run of `channels` channels.
  void Init(int channels);
  // At a random-access frame, before anything else of the frame: multipliers,
  // partial flags, shift codes and the dictionary start over. The retry
  // counters carry on.
  void RandomAccessReset();
};
