#include "core/bgmc_renorm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// The coder's renormalisation loop, step by step: E1/E2 steps (a half holds
// the interval) and E3 steps (the middle half holds it).
struct Steps {
  unsigned halves = 0, middles = 0;
};

Steps PlainLoop(uint32_t low, uint32_t high) {
  Steps s;
  for (;;) {
    if (high < 0x20000) {
      ++s.halves;
    } else if (low >= 0x20000) {
      ++s.halves;
      low -= 0x20000;
      high -= 0x20000;
    } else if (low >= 0x10000 && high < 0x30000) {
      ++s.middles;
      low -= 0x10000;
      high -= 0x10000;
    } else {
      return s;
    }
    low = 2 * low;
    high = 2 * high + 1;
  }
}

void ExpectSameSteps(uint32_t lo, uint32_t hi) {
  const Steps want = PlainLoop(lo, hi);
  const BgmcRenorm got = BgmcRenormSteps(lo, hi);
  ASSERT_EQ(got.n, want.halves) << lo << ".." << hi;
  ASSERT_EQ(got.k, want.middles) << lo << ".." << hi;
  ASSERT_EQ(BgmcRenormShift(lo, hi), want.halves + want.middles) << lo << ".." << hi;
}

// Every width a symbol's interval can have (4 .. 2^18), each at the bottom
// and the top of the range, next to multiples of 2^16 and at random places.
TEST(BgmcRenorm, StepCountsMatchThePlainLoop) {
  std::mt19937 rng(7);
  constexpr uint32_t kRange = 1u << 18;
  for (uint32_t w = 4; w <= kRange; ++w) {
    const uint32_t room = kRange - w;  // largest lo
    const uint32_t multiple = (rng() % 4) << 16;
    const uint32_t near[] = {0, room, multiple, multiple - 1, multiple + 1, multiple - w, multiple - w + 1,
                             static_cast<uint32_t>(rng() % (room + 1))};
    for (uint32_t lo : near)
      if (lo <= room) ExpectSameSteps(lo, lo + w - 1);
  }
}

}  // namespace
