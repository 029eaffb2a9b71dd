#pragma once
// A read-only byte stream over bytes in memory, so that a configuration held
// in an MP4 track is parsed by the same code as one at the start of a file.
#include <cstddef>
#include <cstdint>

#include "io/byte_stream.h"

class MemoryInputStream : public ByteStream {
 public:
  MemoryInputStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t read(void* buffer, size_t n) override;
  size_t write(const void*, size_t) override { return 0; }
  int64_t tell() override { return static_cast<int64_t>(pos_); }
  // Positions from 0 up to the size; anything else fails.
  bool seek(int64_t offset, int origin) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};
