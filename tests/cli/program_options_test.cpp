// Telling the program's options from mistakes, and the one-line results.
#include "cli/program_options.h"

#include <gtest/gtest.h>

#include "cli/result_line.h"

namespace {

TEST(ProgramOptions, KnownAndUnknown) {
  const char* known[] = {"-h", "-v", "-x", "-I", "-c", "-d", "-MP4", "-OAFI", "-a", "-b", "-e", "-i", "-l", "-p",
                         "-7", "-R", "-M", "-n1024", "-o", "-ofoo", "-r-1", "-u2", "-g5", "-t2", "-s3", "-z1", "-f7",
                         "-m3,1,2", "-C6", "-S1", "-W24", "-F384000", "-H44", "-T8", "-j", "-j4", "--help",
                         "--version", "--batch", "--test", "--result-line"};
  for (const char* a : known) EXPECT_TRUE(IsProgramOption(a)) << a;
  // Plain flags must match as a whole, so "-vx" and "--tes" are unknown. "-ofoo" above is known
  // although foo is no number: recognising an option does not check its value.
  const char* unknown[] = {"-8", "-vx", "-MP4x", "-Mx", "-O", "-Ix", "-hh", "--", "--batchx", "--tes", "-q", "-k2"};
  for (const char* a : unknown) EXPECT_FALSE(IsProgramOption(a)) << a;
}

TEST(ProgramOptions, UnknownArgumentsOfALine) {
  // File names, "-" and the ACF gain are never options.
  const ArgList args = {"orvane20", "-8", "-f6", "-1.5", "--frob", "-o5", "-", "a.wav", "-q"};
  // The results are indexes into the whole list, with the program name at 0: "-8", "--frob" and
  // "-q". "-1.5" at index 3 is accepted because it follows "-f6".
  EXPECT_EQ(UnknownOptions(args), (std::vector<size_t>{1, 4, 8}));
  EXPECT_TRUE(UnknownOptions({"orvane20", "-f6", "-1.5", "a.wav"}).empty());
  // After "-f5" the same "-1.5" is no gain and gets reported.
  EXPECT_EQ(UnknownOptions({"orvane20", "-f5", "-1.5", "a.wav"}), (std::vector<size_t>{2}));
}

TEST(ResultLine, Forms) {
  EXPECT_EQ(ResultLine("a.wav", "a.als", 1000, 482, "ok"), "a.wav -> a.als  48.20 %  ok");
  EXPECT_EQ(ResultLine("a.als", "", 3, 1, "ok"), "a.als  33.33 %  ok");
  // An input size of 0 has no percentage, so "n/a" replaces the division.
  EXPECT_EQ(ResultLine("e.raw", "e.als", 0, 30, "ok"), "e.raw -> e.als  n/a  ok");
  AudioFormat f;
  f.headerSize = 44;
  f.trailerSize = 3;
  f.samples = 10;
  f.channels = 2;
  f.resolution = 24;
  // 10 samples in 2 channels at 3 bytes each make 60, plus header 44 and trailer 3: 107 bytes.
  EXPECT_EQ(RestoredPcmBytes(f), 44 + 10 * 2 * 3 + 3);
}

}  // namespace
