/*
 * Compares the exact characters the progress display writes with text built from a list of
 * percentages. The display is driven through every frame in order and then completed, so each test
 * names just the values that should appear.
 */
#include "cli/progress.h"

#include <gtest/gtest.h>

#include "capture.h"

namespace {

std::string Shown(int64_t frames) {
  return Capture([&](std::FILE* f) {
    ProgressDisplay p(frames, f);
    for (int64_t i = 1; i <= frames; ++i) p.FrameDone(i);
    p.Complete();
  });
}

std::string Expected(std::initializer_list<int> values) {
  std::string s;
  char buf[16];
  for (int v : values) {
    // Four backspaces return over the previous value, and the new one is again four characters
    // wide, so it covers the old one fully.
    std::snprintf(buf, sizeof buf, "\b\b\b\b%3d%%", v);
    s += buf;
  }
  return s;
}

TEST(Progress, StepsByFrameCount) {
  EXPECT_EQ(ProgressStep(1), 10);
  EXPECT_EQ(ProgressStep(999), 10);
  EXPECT_EQ(ProgressStep(1000), 5);
  EXPECT_EQ(ProgressStep(1999), 5);
  EXPECT_EQ(ProgressStep(2000), 2);
  EXPECT_EQ(ProgressStep(4999), 2);
  EXPECT_EQ(ProgressStep(5000), 1);
}

TEST(Progress, Sequences) {
  EXPECT_EQ(Shown(1), Expected({100}));
  EXPECT_EQ(Shown(3), Expected({33, 66, 100}));
  EXPECT_EQ(Shown(10), Expected({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  // Nothing coded: the display still ends at 100%.
  EXPECT_EQ(Shown(0), Expected({100}));
  std::initializer_list<int> evens = {2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34,
                                      36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68,
                                      70, 72, 74, 76, 78, 80, 82, 84, 86, 88, 90, 92, 94, 96, 98, 100};
  // 3000 frames fall in the range with step 2, so there are 50 updates, not one per frame.
  EXPECT_EQ(Shown(3000), Expected(evens));
}

TEST(Progress, UnevenCountStillEndsAt100) {
  const std::string s = Shown(7);  // 14, 28, 42, 57, 71, 85, 100
  // Percentages are cut, not rounded: 2 of 7 frames is 28.57 and shows as 28.
  EXPECT_EQ(s, Expected({14, 28, 42, 57, 71, 85, 100}));
  const std::string t = Shown(1500);  // step 5
  // One update takes 8 characters, so the last 16 hold exactly two.
  EXPECT_EQ(t.substr(t.size() - 16), Expected({95, 100}));
}

}  // namespace
