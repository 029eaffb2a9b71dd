#pragma once
// The first n bits of a buffer as a string of '0' and '1', most significant
// bit of each byte first: how the tests state expected bit patterns.
#include <cstdint>
#include <string>

namespace test_support {

inline std::string BitString(const uint8_t* buf, uint64_t n) {
  std::string s;
  for (uint64_t i = 0; i < n; ++i) s += (buf[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
  return s;
}

}  // namespace test_support
