/*
 * Checks how file names steer a run: the output name derived for encoding, the one derived for
 * decoding from a numeric file type, and whether the run works on MP4. Throughout, an extension
 * counts in all lower or all upper case, while mixed case such as ".Wav" or ".Mp4" is not
 * recognised.
 */
#include "cli/output_name.h"

#include <gtest/gtest.h>

namespace {

TEST(OutputName, Encode) {
  const struct {
    const char* input;
    bool mp4;
    const char* output;  // nullptr: refused
  } cases[] = {
      {"a.wav", false, "a.als"},       {"a.WAV", false, "a.als"},   {"song.aiff", false, "song.als"},
      {"x.AIFF", true, "x.mp4"},       {"d.x/s.pcm", false, "d.x/s.als"},
      {"b.c.w64", false, "b.c.als"},   {"a.bwf", true, "a.mp4"},    {"a.RAW", false, "a.als"},
      {"a.wave", false, nullptr},      {".wav", false, nullptr},    {"x.Wav", false, nullptr},
      {"abcde", false, nullptr},       {"a.wav.", false, nullptr},  {"a.als", false, nullptr},
      {"abc.wa", false, nullptr},
  };
  // A refused name has a null expected output, so the text is compared only when both sides agree
  // there is one. A name that is nothing but an extension, such as ".wav", is refused too.
  for (const auto& c : cases) {
    std::string out;
    const bool ok = EncodeOutputName(c.input, c.mp4, out);
    EXPECT_EQ(ok, c.output != nullptr) << c.input;
    if (ok && c.output) {
      EXPECT_EQ(out, c.output) << c.input;
    }
  }
}

TEST(OutputName, Decode) {
  EXPECT_TRUE(IsCompressedFileName("a.als"));
  EXPECT_TRUE(IsCompressedFileName("a.ALS"));
  EXPECT_TRUE(IsCompressedFileName("a.mp4"));
  EXPECT_TRUE(IsCompressedFileName("a.MP4"));
  EXPECT_FALSE(IsCompressedFileName("a.Als"));
  EXPECT_FALSE(IsCompressedFileName(".als"));
  EXPECT_FALSE(IsCompressedFileName("a.wav"));
  EXPECT_FALSE(IsCompressedFileName("a.alsx"));

  const struct {
    int type;
    const char* output;
  } cases[] = {{0, "s.raw"}, {1, "s.wav"}, {2, "s.aif"}, {3, "s.bwf"}, {4, "s.w64"}, {5, "s.bwf"}, {6, "s.raw"}};
  // Types 3 and 5 share ".bwf", and 0 and 6 share ".raw", so the type cannot be recovered from the
  // name.
  for (const auto& c : cases) EXPECT_EQ(DecodeOutputName("s.als", c.type), c.output) << c.type;
  EXPECT_EQ(DecodeOutputName("d.x/s.MP4", 1), "d.x/s.wav");
}

// The first argument forces MP4. Otherwise the second picks the name that decides: the output when
// false, the input when true.
TEST(OutputName, Mp4Mode) {
  EXPECT_TRUE(IsMp4Run(true, false, true, "a.wav", ""));
  EXPECT_TRUE(IsMp4Run(false, false, false, "a.wav", "b.mp4"));
  EXPECT_TRUE(IsMp4Run(false, false, false, "a.wav", "b.MP4"));
  EXPECT_FALSE(IsMp4Run(false, false, false, "a.wav", "b.Mp4"));
  EXPECT_FALSE(IsMp4Run(false, false, false, "a.mp4", "b.als"));
  EXPECT_TRUE(IsMp4Run(false, true, true, "a.mp4", ""));
  EXPECT_TRUE(IsMp4Run(false, true, false, "a.MP4", "b.wav"));
  // The second argument is true here, so the ".als" input decides and the MP4 output name is
  // ignored.
  EXPECT_FALSE(IsMp4Run(false, true, false, "a.als", "b.mp4"));
  EXPECT_FALSE(IsMp4Run(false, false, true, "a.wav", ""));
}

}  // namespace
