#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// True when `numbers` names each of `channels` channels exactly once, the
// channels counted from `first`: 0 for the stream header's channel table and
// the encoder's rearrangement, 1 for the -m list as typed. The one check of
// every channel rearrangement, so that the front end, the header writer and
// the header reader accept the same lists.
template <typename T>
bool IsChannelPermutation(const std::vector<T>& numbers, int64_t channels, int64_t first = 0) {
  if (channels < 0 || static_cast<int64_t>(numbers.size()) != channels) return false;
  std::vector<bool> seen(static_cast<size_t>(channels), false);
  for (const T v : numbers) {
    const int64_t i = static_cast<int64_t>(v) - first;
    if (i < 0 || i >= channels || seen[static_cast<size_t>(i)]) return false;
    seen[static_cast<size_t>(i)] = true;
  }
  return true;
}
