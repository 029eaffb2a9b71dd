#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// A growable byte buffer that never initialises what it reserves, for the
// encoder's per-level block stores. Capacity is kept across Clear(), so after
// the first frames no allocation happens.
class ByteBuffer {
 public:
  size_t size() const { return size_; }
  const uint8_t* data() const { return data_.get(); }
  uint8_t* data() { return data_.get(); }
  void Clear() { size_ = 0; }

  // Room for n more bytes at the end; returns where they go. Throws
  // std::bad_alloc when memory runs out (callers catch it at their boundary).
  uint8_t* Reserve(size_t n) {
    if (size_ + n > cap_) {
      size_t cap = cap_ ? cap_ : 4096;
      while (cap < size_ + n) cap *= 2;
      std::unique_ptr<uint8_t[]> d(new uint8_t[cap]);
      if (size_) std::memcpy(d.get(), data_.get(), size_);
      data_ = std::move(d);
      cap_ = cap;
    }
    return data_.get() + size_;
  }
  void Commit(size_t n) { size_ += n; }
  void Append(const uint8_t* p, size_t n) {
    if (n == 0) return;
    std::memcpy(Reserve(n), p, n);
    size_ += n;
  }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
  size_t cap_ = 0;
};
