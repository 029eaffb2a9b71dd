#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Per-channel sample buffers with `history` samples in front of each frame,
// and the difference buffers of the channel pairs in the same shape, in one
// allocation. Prediction reads the history at negative indices, so it runs
// across block and frame borders without copying.
class ChannelBuffers {
 public:
  // Throws std::bad_alloc when memory runs out.
  void Allocate(int channels, int pairs, int history, int length) {
    history_ = static_cast<size_t>(history);
    stride_ = history_ + static_cast<size_t>(length > 0 ? length : 1);
    channels_ = static_cast<size_t>(channels);
    data_.assign((channels_ + static_cast<size_t>(pairs)) * stride_, 0);
  }
  int32_t* Channel(int c) { return data_.data() + static_cast<size_t>(c) * stride_ + history_; }
  const int32_t* Channel(int c) const { return data_.data() + static_cast<size_t>(c) * stride_ + history_; }
  int32_t* Diff(int pair) { return Channel(static_cast<int>(channels_) + pair); }

  // After a frame of n samples: its last `history` samples (with the older
  // history when n is shorter) move in front of the buffer start.
  void KeepHistory(int n) {
    if (!history_) return;
    for (int32_t* p = data_.data(); p < data_.data() + data_.size(); p += stride_)
      std::copy(p + n, p + n + history_, p);
  }
  // The same history, moved in front of `next` (buffers of the same shape)
  // instead: the next frame goes there while this one is still read.
  void KeepHistoryIn(ChannelBuffers& next, int n) const {
    if (!history_) return;
    for (size_t at = 0; at < data_.size(); at += stride_)
      std::copy(data_.data() + at + n, data_.data() + at + n + history_, next.data_.data() + at);
  }

 private:
  std::vector<int32_t> data_;
  size_t history_ = 0, stride_ = 0, channels_ = 0;
};
