/*
 * Checks how the encoder's setters validate and translate option values, using AlsEncoder objects
 * alone, without opening a file. A setter returns the value now in force, which the tests compare
 * directly or read back through Settings(). Unusable input is not reported as an error: depending
 * on the setter it ends as a default, a limit or 0. Most settings stand alone, but channel groups
 * depend on the channel count, and the integer resolution on both sample type and word length, so
 * those tests make their calls in a set order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "als/als_encoder.h"

namespace {

// These values also serve as the fallbacks in the range tests below, for example order 10, 16 bits
// and 44100 Hz, so changing a default changes those rows too.
TEST(EncoderSetters, Defaults) {
  AlsEncoder e;
  const EncoderSettings& s = e.Settings();
  EXPECT_EQ(s.frameLength, 0);
  EXPECT_EQ(s.maxOrder, 10);
  EXPECT_EQ(s.jointStereo, -1);
  EXPECT_EQ(s.randomAccess, 0);
  EXPECT_EQ(s.channels, 2);
  EXPECT_EQ(s.resolution, 16);
  EXPECT_EQ(s.intResolution, 16);
  EXPECT_EQ(s.sampleRate, 44100);
  EXPECT_EQ(s.raFlag, 1);
  EXPECT_TRUE(s.sbPart);
  EXPECT_TRUE(s.crc);
}

// Each row: a setter called with a value, and the value it must store.
TEST(EncoderSetters, RangeRules) {
  // The setters differ in how they treat bad input. SetRandomAccess limits 100000 to 32767, while
  // SetMaxOrder turns 1024 into 10 and SetBlockSwitching turns 6 into 0. SetCrc takes 5 as on, yet
  // SetAdaptiveOrder takes 2 as off. SetRaLocation stores a translated code, not its argument: 0,
  // 1 and 2 become 1, 2 and 0, and -5 is handled like 0.
  struct Case {
    const char* what;
    // The 64-bit return type holds the result of any setter in the table, so one loop can compare
    // them all.
    std::function<int64_t(AlsEncoder&)> set;
    int64_t stored;
  } cases[] = {
      {"n 31", [](AlsEncoder& e) { return e.SetFrameLength(31); }, 0},
      {"n 32", [](AlsEncoder& e) { return e.SetFrameLength(32); }, 32},
      {"n 65536", [](AlsEncoder& e) { return e.SetFrameLength(65536); }, 65536},
      {"n 65537", [](AlsEncoder& e) { return e.SetFrameLength(65537); }, 0},
      {"o -1", [](AlsEncoder& e) { return e.SetMaxOrder(-1); }, 10},
      {"o 0", [](AlsEncoder& e) { return e.SetMaxOrder(0); }, 0},
      {"o 1023", [](AlsEncoder& e) { return e.SetMaxOrder(1023); }, 1023},
      {"o 1024", [](AlsEncoder& e) { return e.SetMaxOrder(1024); }, 10},
      {"flag 1", [](AlsEncoder& e) { return e.SetBgmc(1); }, 1},
      {"flag 2", [](AlsEncoder& e) { return e.SetAdaptiveOrder(2); }, 0},
      {"flag -1", [](AlsEncoder& e) { return e.SetLtp(-1); }, 0},
      {"js -5", [](AlsEncoder& e) { return e.SetJointStereo(-5); }, -1},
      {"js 0", [](AlsEncoder& e) { return e.SetJointStereo(0); }, 0},
      {"r -2", [](AlsEncoder& e) { return e.SetRandomAccess(-2); }, 0},
      {"r -1", [](AlsEncoder& e) { return e.SetRandomAccess(-1); }, -1},
      {"r 10", [](AlsEncoder& e) { return e.SetRandomAccess(10); }, 10},
      {"r huge", [](AlsEncoder& e) { return e.SetRandomAccess(100000); }, 32767},
      {"u 0", [](AlsEncoder& e) { return e.SetRaLocation(0); }, 1},
      {"u 1", [](AlsEncoder& e) { return e.SetRaLocation(1); }, 2},
      {"u 2", [](AlsEncoder& e) { return e.SetRaLocation(2); }, 0},
      {"u -5", [](AlsEncoder& e) { return e.SetRaLocation(-5); }, 1},
      {"C 0", [](AlsEncoder& e) { return e.SetChannels(0); }, 2},
      {"C 65536", [](AlsEncoder& e) { return e.SetChannels(65536); }, 65536},
      {"C 65537", [](AlsEncoder& e) { return e.SetChannels(65537); }, 2},
      {"W 0", [](AlsEncoder& e) { return e.SetWordLength(0); }, 16},
      {"W 20", [](AlsEncoder& e) { return e.SetWordLength(20); }, 20},
      {"W 33", [](AlsEncoder& e) { return e.SetWordLength(33); }, 16},
      {"F 0", [](AlsEncoder& e) { return e.SetSampleRate(0); }, 44100},
      {"F 192000", [](AlsEncoder& e) { return e.SetSampleRate(192000); }, 192000},
      {"F 192001", [](AlsEncoder& e) { return e.SetSampleRate(192001); }, 192001},
      {"F 384000", [](AlsEncoder& e) { return e.SetSampleRate(384000); }, 384000},
      {"F 2147483647", [](AlsEncoder& e) { return e.SetSampleRate(2147483647); }, 2147483647},
      {"F 2147483648", [](AlsEncoder& e) { return e.SetSampleRate(2147483648LL); }, 44100},
      {"F -1", [](AlsEncoder& e) { return e.SetSampleRate(-1); }, 44100},
      {"S 2", [](AlsEncoder& e) { return e.SetSampleType(2); }, 0},
      {"H -3", [](AlsEncoder& e) { return e.SetHeaderSize(-3); }, -3},
      {"m 2", [](AlsEncoder& e) { const int32_t l[] = {2, 1}; return e.SetChannelOrder(2, l); }, 0},
      {"m 3", [](AlsEncoder& e) { const int32_t l[] = {3, 1, 2}; return e.SetChannelOrder(3, l); }, 3},
      {"g 5", [](AlsEncoder& e) { return e.SetBlockSwitching(5); }, 5},
      {"g 6", [](AlsEncoder& e) { return e.SetBlockSwitching(6); }, 0},
      {"g -1", [](AlsEncoder& e) { return e.SetBlockSwitching(-1); }, 0},
      {"acf 4", [](AlsEncoder& e) { return e.SetAcf(4, 1.5f); }, 0},
      {"acf 3", [](AlsEncoder& e) { return e.SetAcf(3, 1.5f); }, 3},
      {"crc 5", [](AlsEncoder& e) { return e.SetCrc(5); }, 1},
      {"crc 0", [](AlsEncoder& e) { return e.SetCrc(0); }, 0},
  };
  // A new encoder for each row keeps a value stored by one row from reaching the next, so the
  // expected fallbacks are those of a fresh object.
  for (const Case& c : cases) {
    AlsEncoder e;
    EXPECT_EQ(c.set(e), c.stored) << c.what;
  }
}

// The argument is a group size and the result a number of groups: with 6 channels, size 2 gives 3,
// size 4 does not divide and gives 0, and size 8 covers all channels in one group.
TEST(EncoderSetters, ChannelGroupsDependOnTheChannelCount) {
  struct Case {
    int channels, s, stored;
  } cases[] = {{6, 2, 3}, {6, 4, 0}, {6, 8, 1}, {6, 0, 0}, {6, -3, 0}};
  for (const Case& c : cases) {
    AlsEncoder e;
    // Must come before SetMccGroups, which works out the group count from the channels set at that
    // moment; a fresh encoder has 2.
    e.SetChannels(c.channels);
    EXPECT_EQ(e.SetMccGroups(c.s), c.stored) << c.s;
  }
}

TEST(EncoderSetters, SampleTypeAndWordLengthSetTheIntegerResolution) {
  AlsEncoder e;
  e.SetSampleType(1);  // float: 24-bit integer part, word length untouched
  EXPECT_EQ(e.Settings().resolution, 16);
  EXPECT_EQ(e.Settings().intResolution, 24);
  // While the type is float, a new word length leaves the integer part at 24 bits.
  e.SetWordLength(32);
  EXPECT_EQ(e.Settings().intResolution, 24);
  // Going back to integer samples takes up the word length of 32 set during the float phase, not
  // the 16 from before it. From here on the integer resolution follows SetWordLength again.
  e.SetSampleType(0);
  EXPECT_EQ(e.Settings().intResolution, 32);
  e.SetWordLength(12);
  EXPECT_EQ(e.Settings().intResolution, 12);
}

// The caller numbers channels from 1 and the settings hold indexes from 0, so 4, 3, 2, 1 is kept
// as 3, 2, 1, 0. Code that reads channelOrder must not subtract one again.
TEST(EncoderSetters, ChannelOrderIsStoredFromZero) {
  AlsEncoder e;
  const int32_t list[] = {4, 3, 2, 1};
  e.SetChannelOrder(4, list);
  EXPECT_EQ(e.Settings().channelOrder, (std::vector<int32_t>{3, 2, 1, 0}));
}

// The mode returned by the setter and the extension field are different values: mode 2 returns 2
// but stores 7, and mode 0 leaves the field at 0.
TEST(EncoderSetters, RlsLmsSetsTheExtensionFlags) {
  AlsEncoder e;
  e.SetRlsLms(0);
  EXPECT_EQ(e.Settings().rlsLmsExtension, 0);
  EXPECT_EQ(e.SetRlsLms(2), 2);
  EXPECT_EQ(e.Settings().rlsLmsExtension, 7);
}

}  // namespace
