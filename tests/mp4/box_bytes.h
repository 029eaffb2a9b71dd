#pragma once
// Builders for the byte fixtures of the box tests: fields in big-endian
// order, boxes and descriptors around a content.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The code of four characters given at run time.
inline uint32_t Code(const char* c) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

// Appends fields: Fields().u32(1).cc("mp42").str("name").
class Fields {
 public:
  Fields& u8(uint32_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Fields& u16(uint32_t v) { return u8(v >> 8).u8(v); }
  Fields& u24(uint32_t v) { return u8(v >> 16).u16(v); }
  Fields& u32(uint32_t v) { return u16(v >> 16).u16(v); }
  Fields& u64(uint64_t v) { return u32(static_cast<uint32_t>(v >> 32)).u32(static_cast<uint32_t>(v)); }
  // Four characters of a code.
  Fields& cc(const char* c) {
    b_.insert(b_.end(), c, c + 4);
    return *this;
  }
  // A text and its NUL.
  Fields& str(const std::string& s) {
    b_.insert(b_.end(), s.begin(), s.end());
    return u8(0);
  }
  Fields& zeros(size_t n) {
    b_.insert(b_.end(), n, 0);
    return *this;
  }
  Fields& raw(const Bytes& v) {
    b_.insert(b_.end(), v.begin(), v.end());
    return *this;
  }
  operator Bytes() const { return b_; }
  const Bytes& bytes() const { return b_; }

 private:
  Bytes b_;
};

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A box with the 8-byte header.
inline Bytes Box(const char* type, const Bytes& content) {
  return Fields().u32(static_cast<uint32_t>(content.size() + 8)).cc(type).raw(content);
}
// A box with size 1 and the 64-bit largesize.
inline Bytes LargeBox(const char* type, const Bytes& content) {
  return Fields().u32(1).cc(type).u64(content.size() + 16).raw(content);
}
inline Bytes FullBox(const char* type, uint8_t version, uint32_t flags, const Bytes& content) {
  return Box(type, Fields().u8(version).u24(flags).raw(content));
}
inline Bytes UuidBox(const uint8_t (&usertype)[16], const Bytes& content) {
  return Fields()
      .u32(static_cast<uint32_t>(content.size() + 24))
      .cc("uuid")
      .raw(Bytes(usertype, usertype + 16))
      .raw(content);
}

// A descriptor; its size field takes `sizeBytes` bytes (0: the fewest).
inline Bytes Desc(uint8_t tag, const Bytes& content, int sizeBytes = 0) {
  const uint32_t v = static_cast<uint32_t>(content.size());
  int n = 1;
  while (n < 5 && (uint64_t(v) >> (7 * n)) != 0) ++n;
  if (sizeBytes > n) n = sizeBytes;
  Fields f;
  f.u8(tag);
  for (int i = n - 1; i >= 0; --i) f.u8(((uint64_t(v) >> (7 * i)) & 0x7F) | (i > 0 ? 0x80 : 0));
  return f.raw(content);
}
