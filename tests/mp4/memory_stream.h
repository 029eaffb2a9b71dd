#pragma once
// A byte stream over memory for the box tests and the box fuzz target. It
// behaves as a file does: seeking past the end is allowed, reading there
// gives nothing, writing there fills the gap with zeros.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "io/byte_stream.h"

class MemoryStream : public ByteStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  MemoryStream(const uint8_t* data, size_t size) : bytes_(data, data + size) {}

  size_t read(void* buffer, size_t n) override {
    if (pos_ >= bytes_.size()) return 0;
    const size_t got = std::min(n, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, got);
    pos_ += got;
    return got;
  }
  size_t write(const void* buffer, size_t n) override {
    if (failAfter_ >= 0 && written_ + int64_t(n) > failAfter_) return 0;
    if (pos_ + n > bytes_.size()) bytes_.resize(pos_ + n);
    if (n > 0) std::memcpy(bytes_.data() + pos_, buffer, n);
    pos_ += n;
    written_ += int64_t(n);
    return n;
  }
  int64_t tell() override { return static_cast<int64_t>(pos_); }
  bool seek(int64_t offset, int origin) override {
    int64_t from = origin == kSeekStart ? 0 : origin == kSeekCurrent ? int64_t(pos_) : int64_t(bytes_.size());
    if (origin < kSeekStart || origin > kSeekEnd || offset > INT64_MAX - from || from + offset < 0) return false;
    pos_ = static_cast<size_t>(from + offset);
    return true;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Writes beyond this many bytes in total fail (for write-failure tests).
  void failWritesAfter(int64_t n) { failAfter_ = n; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  int64_t written_ = 0;
  int64_t failAfter_ = -1;
};
