#pragma once
#include <cstdint>

// Rules that turn the user's coding options into stream parameters. Pure
// functions: the stream-header writer and the command line both call them, so
// the two always agree on the frame length and random-access distance.

// Shortest frame length the user may ask for; shorter values mean automatic.
constexpr int kMinFrameLength = 32;

// Frame length chosen when the user gave none (or an unusable one): a base of
// 1024 samples up to 32000 Hz, 2048 up to 48000 Hz, 4096 up to 96000 Hz and
// 8192 above, times 2^(level / 2) for block-switching level 0..5.
int AutoFrameLength(int32_t rate, int level);

// Frame length actually coded: n is kept when it lies in 32..65536 and is a
// multiple of 2^level; anything else (0 included) gives AutoFrameLength.
int EffectiveFrameLength(int n, int32_t rate, int level);

// Random-access distance in frames from the -r value r (tenths of a second;
// -1 every frame, 0 or below -1 off): r * rate / (10 * frameLength), rounded
// down, at least 1, at most 255.
int RandomAccessFrames(int r, int32_t rate, int frameLength);

// Channel-group count of -t/-s for value v and channel count c: 0 when v <= 0,
// c / v when v divides c, 0 when it does not and c >= v, 1 when c < v.
int ChannelGroupCount(int v, int channels);

// Settings the -7 preset starts from: the values already stored by the
// encoder's setters, plus what the user typed for -o and -g.
struct PresetInput {
  int32_t rate = 44100;
  int frameLength = 0;      // stored frame length; 0 = -n gave no valid length
  int maxOrder = 10;        // stored maximum order
  int orderOption = -1;     // -o as typed; negative = not given
  int levelOption = 0;      // -g as typed
  int randomAccess = 0;     // stored -r value in tenths of a second
};

// Settings after the preset. Adaptive order, BGMC and the empty-LSB check are
// always on; LTP, multi-channel coding and RLS-LMS are not touched.
struct PresetResult {
  bool adaptiveOrder = true;
  bool bgmc = true;
  bool lsbCheck = true;
  int blockSwitching = 5;
  int maxOrder = 10;
  int frameLength = 0;      // 0 = automatic
};

PresetResult ApplyPreset7(const PresetInput& in);
