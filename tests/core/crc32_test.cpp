#include "core/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

uint32_t Crc(const void* p, size_t n) {
  return ~UpdateCrc(n, kCrcStart, static_cast<const uint8_t*>(p));
}

TEST(Crc32, KnownValues) {
  EXPECT_EQ(Crc("abc", 3), 0x352441C2u);
  EXPECT_EQ(Crc("123456789", 9), 0xCBF43926u);  // the usual check value
  EXPECT_EQ(Crc("", 0), 0x00000000u);
  const char* fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(Crc(fox, std::strlen(fox)), 0x414FA339u);
}

// The eight-byte kernel must agree with the byte table for every length and
// alignment, and when a run is split into pieces of any size.
TEST(Crc32, FastAgreesWithReferenceOnRandomInput) {
  std::mt19937 rng(20);
  std::vector<uint8_t> data(4099);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  for (size_t offset = 0; offset < 8; ++offset)
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(63), size_t(4091)}) {
      const uint32_t start = static_cast<uint32_t>(rng());
      EXPECT_EQ(UpdateCrc(n, start, data.data() + offset), UpdateCrcRef(n, start, data.data() + offset))
          << "offset " << offset << " n " << n;
    }
  uint32_t whole = UpdateCrcRef(data.size(), kCrcStart, data.data());
  uint32_t pieces = kCrcStart;
  for (size_t pos = 0; pos < data.size();) {
    const size_t n = std::min<size_t>(rng() % 37, data.size() - pos);
    pieces = UpdateCrc(n, pieces, data.data() + pos);
    pos += n;
  }
  EXPECT_EQ(pieces, whole);
}

}  // namespace
