#pragma once
#include <algorithm>
#include <cstdint>

// PCM bytes pass between the files and the channel buffers in slices of at
// most this many bytes (at least one sample frame), so the staging buffer
// stays small however many channels and samples a frame has.
constexpr int64_t kStagingBytes = int64_t(1) << 20;

// Sample frames per slice for C channels of `bytesPerSample` bytes, frames of
// up to `frameLength` sample frames.
inline int64_t StagingFrames(uint32_t channels, int bytesPerSample, int64_t frameLength) {
  const int64_t perFrame = int64_t(channels) * bytesPerSample;
  return std::max<int64_t>(1, std::min<int64_t>(frameLength, kStagingBytes / perFrame));
}
