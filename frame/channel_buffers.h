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
  // The rows: channel c is row c, the difference of pair p row channels + p.
  int Rows() const { return stride_ ? static_cast<int>(data_.size() / stride_) : 0; }
  int32_t* Row(int r) { return Channel(r); }
  const int32_t* Row(int r) const { return Channel(r); }
  int History() const { return static_cast<int>(history_); }

 private:
  std::vector<int32_t> data_;
  size_t history_ = 0, stride_ = 0, channels_ = 0;
};
