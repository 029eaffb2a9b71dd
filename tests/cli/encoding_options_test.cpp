/*
 * Checks how ApplyEncodingOptions turns a command line into the encoder's settings. A test builds
 * a Fixture for a channel count and sample rate, passes options through Apply and reads the
 * settings back from the same encoder. Settings stay in the encoder, so each new set of options
 * gets a new Fixture. Most of the cases concern options that override, cancel or refuse one
 * another.
 */
#include "cli/encoding_options.h"

#include <gtest/gtest.h>

#include "als/als_encoder.h"

namespace {

// An encoder as the input analysis leaves it, for a file of this format.
struct Fixture {
  AudioFormat format;
  AlsEncoder enc;
  // The format and the encoder are both passed to ApplyEncodingOptions, so they have to agree on
  // channels and rate.
  Fixture(int channels, int32_t rate) {
    format.channels = static_cast<uint32_t>(channels);
    format.sampleRate = rate;
    format.resolution = 16;
    enc.SetChannels(channels);
    enc.SetSampleRate(rate);
  }
  // Wraps the options as a full command line, with the program name in front and one input behind.
  // It expects success, so refused options need a direct call. The result refers to the encoder's
  // settings, so the Fixture has to outlive it.
  const EncoderSettings& Apply(ArgList args) {
    args.insert(args.begin(), "orvane20");
    args.push_back("in.wav");
    EXPECT_TRUE(ApplyEncodingOptions(args, format, enc));
    return enc.Settings();
  }
};

TEST(EncodingOptions, Defaults) {
  Fixture f(2, 44100);
  const EncoderSettings& s = f.Apply({});
  EXPECT_EQ(s.frameLength, 0);
  EXPECT_EQ(s.maxOrder, 10);
  EXPECT_FALSE(s.adaptiveOrder);
  EXPECT_EQ(s.jointStereo, 0);  // on
  EXPECT_EQ(s.randomAccess, 0);
  EXPECT_EQ(s.raFlag, 1);
  EXPECT_FALSE(s.bgmc);
  EXPECT_EQ(s.mccGroups, 0);
  EXPECT_FALSE(s.mccOnly);
  EXPECT_EQ(s.bsLevel, 0);
  EXPECT_TRUE(s.crc);
  EXPECT_EQ(s.acfMode, 1);  // -f defaults
  EXPECT_TRUE(s.mlz);
  EXPECT_TRUE(s.channelOrder.empty());
}

// -o0 clears the adaptive flag whether -a or the -7 preset set it. The out-of-range -o2000 is
// ignored instead: the order stays at the default 10 and -a keeps its effect.
TEST(EncodingOptions, OrderZeroClearsAdaptiveOrder) {
  {
    Fixture f(2, 44100);
    const EncoderSettings& s = f.Apply({"-a", "-o0"});
    EXPECT_EQ(s.maxOrder, 0);
    EXPECT_FALSE(s.adaptiveOrder);
  }
  {
    Fixture f(2, 44100);
    const EncoderSettings& s = f.Apply({"-a", "-o2000"});
    EXPECT_EQ(s.maxOrder, 10);
    EXPECT_TRUE(s.adaptiveOrder);
  }
  {
    Fixture f(2, 44100);
    const EncoderSettings& s = f.Apply({"-7", "-o0"});
    EXPECT_EQ(s.maxOrder, 0);
    EXPECT_FALSE(s.adaptiveOrder);
  }
}

TEST(EncodingOptions, Flags) {
  Fixture f(2, 44100);
  const EncoderSettings& s =
      f.Apply({"-i", "-l", "-b", "-p", "-e", "-n4096", "-r-1", "-u1", "-g3", "-z2", "-f4"});
  // Joint stereo is stored as 0 for on and -1 for off.
  EXPECT_EQ(s.jointStereo, -1);
  EXPECT_TRUE(s.lsbCheck);
  EXPECT_TRUE(s.bgmc);
  EXPECT_TRUE(s.ltp);
  EXPECT_FALSE(s.crc);
  EXPECT_EQ(s.frameLength, 4096);
  EXPECT_EQ(s.randomAccess, -1);
  EXPECT_EQ(s.raFlag, 2);
  EXPECT_EQ(s.bsLevel, 3);
  EXPECT_EQ(s.rlsLms, 2);
  // -f4 splits into mode 4 / 2 = 2 and MLZ 4 % 2 = 0.
  EXPECT_EQ(s.acfMode, 2);
  EXPECT_FALSE(s.mlz);
}

// The number is the channels per group: with 6 channels, -s3 gives 2 groups. 4 does not divide 6
// and gives none, while 8 exceeds the channel count and gives a single group. -s switches joint
// stereo off even when it forms no group; -t leaves it on.
TEST(EncodingOptions, MultiChannelGroups) {
  const struct {
    const char* arg;
    int groups;
    bool mccOnly;
    int jointStereo;
  } cases[] = {
      {"-s3", 2, true, -1}, {"-s4", 0, false, -1}, {"-s8", 1, true, -1},
      {"-t3", 2, false, 0}, {"-t4", 0, false, 0},  {"-t2", 3, false, 0},
  };
  for (const auto& c : cases) {
    Fixture f(6, 48000);
    const EncoderSettings& s = f.Apply({c.arg});
    EXPECT_EQ(s.mccGroups, c.groups) << c.arg;
    EXPECT_EQ(s.mccOnly, c.mccOnly) << c.arg;
    EXPECT_EQ(s.jointStereo, c.jointStereo) << c.arg;
  }
  Fixture f(6, 48000);
  const EncoderSettings& s = f.Apply({"-t2", "-s3"});  // -s overrides -t
  EXPECT_EQ(s.mccGroups, 2);
  EXPECT_TRUE(s.mccOnly);
}

// -t with -i is refused only where the two methods mode would be on: -t has
// groups for the channel count, and neither -s nor -z overrides it.
TEST(EncodingOptions, TwoMethodsWithoutJointStereo) {
  // With one channel -t1 -i is accepted, although 1 divides the channel count. The last two rows
  // have no -t, so there is no second method to clash with -i.
  const struct {
    int channels;
    ArgList args;
    bool refused;
  } cases[] = {
      {6, {"-t2", "-i"}, true},  {2, {"-i", "-t1"}, true},  {3, {"-t3", "-i"}, true},
      {6, {"-t2"}, false},       {6, {"-t4", "-i"}, false},  // -t ignored: 4 does not divide 6
      {6, {"-t2", "-i", "-s3"}, false}, {6, {"-t2", "-i", "-s4"}, false},  // -s overrides
      {6, {"-t2", "-i", "-z1"}, false},  // RLS-LMS takes precedence
      {1, {"-t1", "-i"}, false}, {2, {"-s2", "-i"}, false}, {2, {"-i"}, false},
  };
  for (const auto& c : cases) {
    Fixture f(c.channels, 44100);
    std::string what = std::to_string(c.channels) + " channels:";
    for (const auto& a : c.args) what += " " + a;
    EXPECT_EQ(TwoMethodsWithoutJointStereo(f.Apply(c.args)), c.refused) << what;
  }
}

// With -z, RLS-LMS takes precedence: -s is ignored altogether, so it does
// not switch joint stereo off (the header step drops -t's groups).
TEST(EncodingOptions, RlsLmsIgnoresMultiChannelOptions) {
  // Both 2 and 3 divide 6, so without -z either option would form groups and set mccOnly.
  for (const char* mc : {"-s2", "-s3"}) {
    Fixture f(6, 48000);
    const EncoderSettings& s = f.Apply({"-z1", mc});
    EXPECT_EQ(s.rlsLms, 1) << mc;
    EXPECT_EQ(s.jointStereo, 0) << mc;
    EXPECT_FALSE(s.mccOnly) << mc;
  }
  Fixture f(6, 48000);
  EXPECT_EQ(f.Apply({"-z0", "-s3"}).jointStereo, -1);  // -z0 is no RLS-LMS
}

// -7 sets a group of options at once, and explicit ones such as -g2 and -o30 replace its values.
// Its frame length also depends on other input: -r4 lowers it from 20480 to 17408.
TEST(EncodingOptions, Preset) {
  {
    Fixture f(2, 44100);
    const EncoderSettings& s = f.Apply({"-7"});
    EXPECT_TRUE(s.adaptiveOrder);
    EXPECT_TRUE(s.bgmc);
    EXPECT_TRUE(s.lsbCheck);
    EXPECT_EQ(s.bsLevel, 5);
    EXPECT_EQ(s.maxOrder, 1023);
    EXPECT_EQ(s.frameLength, 20480);
    EXPECT_FALSE(s.ltp);
    EXPECT_EQ(s.mccGroups, 0);
    EXPECT_EQ(s.rlsLms, 0);
  }
  {
    Fixture f(2, 44100);
    const EncoderSettings& s = f.Apply({"-7", "-r4", "-g2", "-o30"});
    EXPECT_EQ(s.frameLength, 17408);
    EXPECT_EQ(s.bsLevel, 2);
    EXPECT_EQ(s.maxOrder, 30);
  }
  {
    Fixture f(2, 44100);
    const EncoderSettings& s = f.Apply({"-7", "-n1000"});  // a valid -n stays for the header step
    EXPECT_EQ(s.frameLength, 1000);
  }
  {
    // The higher rate changes the preset too: the maximum order is 127 here, against 1023 at
    // 44100. The refused -n counts as not given, so the preset's frame length applies.
    Fixture f(2, 192000);
    const EncoderSettings& s = f.Apply({"-7", "-n10"});  // 10 is no valid length
    EXPECT_EQ(s.frameLength, 30720);
    EXPECT_EQ(s.maxOrder, 127);
  }
}

// The option counts channels from 1 and the setting from 0, so 4,3,2,1 is stored as 3,2,1,0. An
// unusable list leaves the order empty and is no error. With 3 channels, reading stops after three
// values, so the 4 in 3,1,2,4 does no harm.
TEST(EncodingOptions, ChannelRearrangement) {
  const struct {
    int channels;
    const char* arg;
    std::vector<int32_t> order;  // 0-based, empty = none
  } cases[] = {
      {2, "-m2,1", {}},            {2, "-m3,1,2", {}},          {4, "-m2,1,3", {}},
      {4, "-m4,3,2,1", {3, 2, 1, 0}}, {4, "-m1,2,5,3", {}},     {4, "-m1,2,2,3", {}},
      {3, "-m3,1,2", {2, 0, 1}},   {3, "-m3,1,2,4", {2, 0, 1}},
  };
  for (const auto& c : cases) {
    Fixture f(c.channels, 44100);
    const EncoderSettings& s = f.Apply({c.arg});
    EXPECT_EQ(s.channelOrder, c.order) << c.channels << " " << c.arg;
  }
}

TEST(EncodingOptions, FloatGain) {
  Fixture f(2, 44100);
  ArgList args = {"orvane20", "-f7", "1.25", "in.wav", "out.als"};
  ASSERT_TRUE(ApplyEncodingOptions(args, f.format, f.enc));
  EXPECT_EQ(f.enc.Settings().acfMode, 3);
  EXPECT_EQ(f.enc.Settings().acfGain, 1.25f);
  EXPECT_TRUE(f.enc.Settings().mlz);
  // An -f number above 7 makes the whole call fail, unlike an out-of-range -o, which is ignored.
  ArgList bad = {"orvane20", "-f8", "in.wav"};
  EXPECT_FALSE(ApplyEncodingOptions(bad, f.format, f.enc));
}

}  // namespace
