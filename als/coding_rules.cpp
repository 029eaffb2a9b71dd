/*
 * Turns coding options into stream parameters with integer arithmetic and no stored state.
 * Unusable values give a fallback, not an error: EffectiveFrameLength turns to AutoFrameLength,
 * which also resolves the 0 that ApplyPreset7 may return as frame length.
 */
#include "als/coding_rules.h"

#include "core/format_limits.h"

namespace {

constexpr int kMaxRandomAccessFrames = 255;

}  // namespace

int AutoFrameLength(int32_t rate, int level) {
  int base;
  if (rate <= 32000) {
    base = 1024;
  } else if (rate <= 48000) {
    base = 2048;
  } else if (rate <= 96000) {
    base = 4096;
  } else {
    base = 8192;
  }
  if (level < 0) level = 0;
  if (level > 5) level = 5;
  // The halving rounds down, so at 48000 Hz level 3 gives 2048 << 1 = 4096 and level 5 gives 8192.
  return base << (level / 2);
}

int EffectiveFrameLength(int n, int32_t rate, int level) {
  const int l = (level < 0 || level > 5) ? 0 : level;
  if (n >= kMinFrameLength && n <= kMaxFrameLength && n % (1 << l) == 0) return n;
  return AutoFrameLength(rate, l);
}

int RandomAccessFrames(int r, int32_t rate, int frameLength) {
  if (r == -1) return 1;
  if (r <= 0 || frameLength <= 0 || rate <= 0) return 0;
  // The 64-bit product cannot overflow. For r = 10 at 48000 Hz and 4096 samples, 480000 / 40960
  // gives 11 frames.
  int64_t d = static_cast<int64_t>(r) * rate / (10 * static_cast<int64_t>(frameLength));
  if (d == 0) d = 1;
  if (d > kMaxRandomAccessFrames) d = kMaxRandomAccessFrames;
  return static_cast<int>(d);
}

int ChannelGroupCount(int v, int channels) {
  if (v <= 0) return 0;
  // For v = 4, 8 channels give 2, 6 give 0 and 3 give 1.
  if (channels % v == 0) return channels / v;
  if (channels >= v) return 0;
  return 1;
}

PresetResult ApplyPreset7(const PresetInput& in) {
  PresetResult out;
  out.blockSwitching = (in.levelOption >= 1 && in.levelOption <= 5) ? in.levelOption : 5;

  // A negative -o is the same as none: the preset order for the rate.
  const bool orderGiven = in.orderOption >= 0;
  out.maxOrder = in.maxOrder;
  if (in.rate <= 48000) {
    if (!orderGiven) out.maxOrder = 1023;
  } else if (in.rate <= 96000) {
    if (!orderGiven || in.orderOption > 511) out.maxOrder = 511;
  } else {
    if (!orderGiven || in.orderOption > 127) out.maxOrder = 127;
  }

  out.frameLength = in.frameLength;
  if (out.frameLength == 0) out.frameLength = in.rate <= 96000 ? 20480 : 30720;

  // Keep a frame no longer than the random-access distance.
  if (in.randomAccess > 0 && in.rate > 0) {
    const int64_t n = out.frameLength;
    // True exactly when 10 * n exceeds randomAccess * rate. At 44100 Hz with distance 2, 20480 is
    // too long: fit is 8820, cut to 8704. Multiples of 256 suit every block-switching level, and a
    // fit below 256 becomes 0, automatic.
    if ((10 * n - 1) / in.rate >= in.randomAccess) {
      int64_t fit = static_cast<int64_t>(in.randomAccess) * in.rate / 10;
      fit -= fit % 256;
      out.frameLength = fit < kMinFrameLength ? 0 : static_cast<int>(fit > kMaxFrameLength ? kMaxFrameLength : fit);
    }
  }
  return out;
}
