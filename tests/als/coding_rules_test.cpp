/*
 * Pins down the numeric coding rules with tables of inputs and exact expected results. Frame
 * length, random-access distance and channel groups are each checked by calling one function per
 * row, while the preset tests build a PresetInput, pass it to ApplyPreset7 and compare the fields
 * it returns. Rows sit on both sides of each threshold, so moving a limit by one breaks a test.
 * The checks are EXPECT, so a failing row prints its inputs or label and the rest still run.
 */
#include "als/coding_rules.h"

#include <gtest/gtest.h>

namespace {

struct FrameCase {
  int n;
  int32_t rate;
  int level;
  int expected;
};

// An n outside 32 to 65536 gives way to a default chosen by rate, and a high level raises that
// default: at 44100, 2048 becomes 4096 at level 3 and 8192 at level 5. An n in range must also
// divide by 2^level, so 1000 stands at level 3 (125 * 8) but not at level 5.
TEST(CodingRules, FrameLength) {
  const FrameCase cases[] = {
      {0, 8000, 0, 1024},      {0, 32000, 0, 1024},    {0, 32001, 0, 2048},
      {0, 44100, 0, 2048},     {0, 48000, 0, 2048},    {0, 48001, 0, 4096},
      {0, 96000, 0, 4096},     {0, 96001, 0, 8192},    {0, 192000, 0, 8192},
      {0, 48000, 5, 8192},     {0, 44100, 1, 2048},    {0, 44100, 3, 4096},
      {1000, 44100, 5, 8192},  // not a multiple of 32
      {1000, 44100, 3, 1000},  // a multiple of 8
      {100000, 44100, 0, 2048}, {31, 44100, 0, 2048},  {32, 44100, 5, 32},
      {65536, 44100, 5, 65536}, {-5, 44100, 0, 2048},
  };
  for (const FrameCase& c : cases) {
    EXPECT_EQ(EffectiveFrameLength(c.n, c.rate, c.level), c.expected)
        << "n=" << c.n << " rate=" << c.rate << " level=" << c.level;
  }
}

struct RaCase {
  int r;
  int32_t rate;
  int n;
  int expected;
};

// A positive r counts tenths of a second, turned into whole frames rounded down: 10 * 44100 / 10 /
// 4096 = 10.8 gives 10. The result stays within 1 and 255, so 800 samples in frames of 8192 still
// give 1.
TEST(CodingRules, RandomAccessFrames) {
  const RaCase cases[] = {
      {0, 44100, 4096, 0},        {-1, 44100, 4096, 1},      {-2, 44100, 4096, 0},
      {10, 44100, 4096, 10},      {1, 8000, 8192, 1},        {10, 44100, 2048, 21},
      {1000, 44100, 32, 255},     // far above the cap
      {2147483647, 192000, 32, 255},  // product beyond 32 bits
  };
  for (const RaCase& c : cases) {
    EXPECT_EQ(RandomAccessFrames(c.r, c.rate, c.n), c.expected)
        << "r=" << c.r << " rate=" << c.rate << " n=" << c.n;
  }
}

// The first value is a group size that must divide the channel count: 6 / 3 = 2 groups, but 4 does
// not divide 6 and gives 0. A size above the channel count makes one group.
TEST(CodingRules, ChannelGroupCount) {
  const int cases[][3] = {{0, 6, 0}, {-3, 6, 0}, {3, 6, 2}, {2, 6, 3}, {4, 6, 0},
                          {8, 6, 1}, {1, 1, 1}, {6, 6, 1}, {2, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ChannelGroupCount(c[0], c[1]), c[2]) << "v=" << c[0] << " channels=" << c[1];
  }
}

// Sets the rate alone; the other fields keep the defaults of PresetInput.
PresetInput Preset(int32_t rate) {
  PresetInput in;
  in.rate = rate;
  return in;
}

TEST(CodingRules, PresetDefaultsAt44100) {
  const PresetResult out = ApplyPreset7(Preset(44100));
  EXPECT_TRUE(out.adaptiveOrder);
  EXPECT_TRUE(out.bgmc);
  EXPECT_TRUE(out.lsbCheck);
  EXPECT_EQ(out.blockSwitching, 5);
  EXPECT_EQ(out.maxOrder, 1023);
  EXPECT_EQ(out.frameLength, 20480);
}

struct PresetCase {
  const char* what;
  PresetInput in;
  int level, order, frameLength;
};

// In the typed fields, -1 means the option was not given. With -r4 at 44100 the distance is 17640
// samples, less than 20480, so the frame shrinks to the multiple of 256 below it, 68 * 256 =
// 17408. At 100 Hz, -r1 spans 10 samples, which rounds down to 0.
TEST(CodingRules, PresetCases) {
  // Fields: rate, stored frame length, stored order, -o typed, -g typed, -r stored.
  const PresetCase cases[] = {
      {"-g3 kept", {44100, 0, 10, -1, 3, 0}, 3, 1023, 20480},
      {"-g0 gives 5", {44100, 0, 10, -1, 0, 0}, 5, 1023, 20480},
      {"-g9 gives 5", {44100, 0, 0, -1, 9, 0}, 5, 1023, 20480},
      {"-o20 at 44100 kept", {44100, 0, 20, 20, 0, 0}, 5, 20, 20480},
      {"-o0 kept", {44100, 0, 0, 0, 0, 0}, 5, 0, 20480},
      {"-o2000 at 44100 keeps stored 10", {44100, 0, 10, 2000, 0, 0}, 5, 10, 20480},
      {"96000 no -o", {96000, 0, 10, -1, 0, 0}, 5, 511, 20480},
      {"96000 -o600", {96000, 0, 600, 600, 0, 0}, 5, 511, 20480},
      {"96000 -o300", {96000, 0, 300, 300, 0, 0}, 5, 300, 20480},
      {"192000 no -o", {192000, 0, 10, -1, 0, 0}, 5, 127, 30720},
      {"192000 -o200", {192000, 0, 200, 200, 0, 0}, 5, 127, 30720},
      {"192000 -o100", {192000, 0, 100, 100, 0, 0}, 5, 100, 30720},
      {"valid -n kept", {44100, 4096, 10, -1, 0, 0}, 5, 1023, 4096},
      {"-r5 leaves 20480", {44100, 0, 10, -1, 0, 5}, 5, 1023, 20480},
      {"-r4 gives 17408", {44100, 0, 10, -1, 0, 4}, 5, 1023, 17408},
      {"-r1 at 44100", {44100, 0, 10, -1, 0, 1}, 5, 1023, 4352},
      {"-r1 at 100 Hz is automatic", {100, 0, 10, -1, 0, 1}, 5, 1023, 0},
      {"-r-1 leaves the length", {44100, 0, 10, -1, 0, -1}, 5, 1023, 20480},
      {"-r4 with -n8192 fits", {44100, 8192, 10, -1, 0, 4}, 5, 1023, 8192},
  };
  // All three results are checked in every row, so an option that disturbs a setting it should
  // leave alone also shows up.
  for (const PresetCase& c : cases) {
    const PresetResult out = ApplyPreset7(c.in);
    EXPECT_EQ(out.blockSwitching, c.level) << c.what;
    EXPECT_EQ(out.maxOrder, c.order) << c.what;
    EXPECT_EQ(out.frameLength, c.frameLength) << c.what;
  }
}

}  // namespace
