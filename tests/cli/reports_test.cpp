/*
 * Captures the text reports printed for PCM files, compression results, CRC checks and run time,
 * and compares them with the expected wording and numbers. Most tests start from one 16-bit stereo
 * format and change only the fields they are about. Several cases feed zeros into the ratios and
 * rates, where the reports must print a fixed value instead of dividing.
 */
#include "cli/reports.h"

#include <gtest/gtest.h>

#include "capture.h"
#include "cli/report_numbers.h"

namespace {

// The float flag, byte order and trailer size are not set here. The first test expects int, LSB
// first and 0 bytes for them, so it also relies on the defaults of AudioFormat.
AudioFormat Stereo16(int64_t samples) {
  AudioFormat f;
  f.fileType = kFileWave;
  f.channels = 2;
  f.resolution = 16;
  f.intResolution = 16;
  f.sampleRate = 44100;
  f.samples = samples;
  f.headerSize = 44;
  return f;
}

TEST(Reports, PcmProperties) {
  const std::string s = Capture([](std::FILE* f) { PrintPcmProperties(f, "a.wav", Stereo16(441000)); });
  EXPECT_EQ(s,
            "\nInfo on a.wav\n"
            "\nAudio Properties"
            "\n  Sample type   : int"
            "\n  Resolution    : 16 bit"
            "\n  Sample Rate   : 44100 Hz"
            "\n  Channels      : 2 ch"
            "\n  Samples/Chan. : 441000"
            "\n  Duration      : 10.0 sec\n"
            "\nFormat Properties"
            "\n  File Type    : WAVE"
            "\n  Byte Order   : LSB first"
            "\n  Header Size  : 44 bytes"
            "\n  Trailer Size : 0 bytes\n");
}

TEST(Reports, FloatResolutionShowsIntegerPart) {
  AudioFormat f = Stereo16(96000);
  f.floating = 1;
  f.resolution = 32;
  // The integer resolution differs from the 32-bit one and must show up in brackets in both
  // reports; for int samples no bracket is printed.
  f.intResolution = 24;
  f.sampleRate = 48000;
  f.msbFirst = 1;
  const std::string s = Capture([&](std::FILE* o) { PrintPcmProperties(o, "f.wav", f); });
  EXPECT_NE(s.find("\n  Sample type   : float\n  Resolution    : 32 bit (int 24 bit)\n"), std::string::npos);
  EXPECT_NE(s.find("\n  Byte Order   : MSB first"), std::string::npos);
  const std::string t = Capture([&](std::FILE* o) { PrintCompressionStatistics(o, f, 1000, 500, false, 0); });
  EXPECT_NE(t.find("\nAudio format : float / 32 bit (int 24 bit) / 48000 Hz / 2 ch\n"), std::string::npos);
}

TEST(Reports, StatisticsOfAHalvedFile) {
  const AudioFormat f = Stereo16(441000);
  const std::string s =
      Capture([&](std::FILE* o) { PrintCompressionStatistics(o, f, 1764044, 882022, false, 0); });
  // The PCM rate is 44100 * 2 * 16 = 1411200 bit/s. The coded size gives 882022 * 8 / (441000 * 2)
  // = 8.000 bits per sample, and over 10 seconds 705.6 kbit/s. The PCM size is 441000 * 4 data
  // bytes plus the 44-byte header.
  EXPECT_EQ(s,
            " done\n"
            "\nAudio format : int / 16 bit / 44100 Hz / 2 ch"
            "\nBit rate     : 1411.2 kbit/s"
            "\nPlaying time : 10.0 sec"
            "\nPCM file size: 1764044 bytes"
            "\nALS file size: 882022 bytes"
            "\nCompr. ratio : 2.000 (50.00 %)"
            "\nAverage bps  : 8.000"
            "\nAverage rate : 705.6 kbit/s\n");
  // The MP4 size gets a line of its own, but the ratio still comes from the ALS size: 900 bytes
  // would give far more than 2.000.
  const std::string m = Capture([&](std::FILE* o) { PrintCompressionStatistics(o, f, 1764044, 882022, true, 900) ; });
  EXPECT_NE(m.find("\nMP4 file size: 900 bytes\nCompr. ratio : 2.000 (50.00 %)"), std::string::npos);
}

TEST(Reports, ZeroSizesPrintZeros) {
  const AudioFormat f = Stereo16(0);
  // With a coded size of 0 the ratio has no divisor, and with 0 samples neither do the averages.
  const std::string s = Capture([&](std::FILE* o) { PrintCompressionStatistics(o, f, 44, 0, false, 0); });
  EXPECT_NE(s.find("\nCompr. ratio : 0.000 (0.00 %)\nAverage bps  : 0.000\nAverage rate : 0.0 kbit/s\n"),
            std::string::npos);
  // Here the PCM size is 0, which is the divisor of the percentage.
  const std::string t = Capture([&](std::FILE* o) { PrintCompressionStatistics(o, f, 0, 60, false, 0); });
  EXPECT_NE(t.find("\nCompr. ratio : 0.000 (0.00 %)"), std::string::npos);
  AudioFormat noRate = f;
  noRate.sampleRate = 0;
  EXPECT_EQ(PlayingTime(noRate), 0.0);
}

TEST(Reports, CrcStatus) {
  EXPECT_EQ(Capture([](std::FILE* o) { PrintCrcStatus(o, true, false); }), " done\n\nCRC status: ok\n");
  EXPECT_EQ(Capture([](std::FILE* o) { PrintCrcStatus(o, true, true); }), " done\n\nCRC status: FAILED!\n");
  // Without a CRC the failure flag does not matter: the status is "n/a" even when it is set.
  EXPECT_EQ(Capture([](std::FILE* o) { PrintCrcStatus(o, false, true); }), " done\n\nCRC status: n/a\n");
}

TEST(Reports, ProcessingTime) {
  EXPECT_EQ(ProcessingTimeLine(2000, 10.0), "\nProcessing took 2.00 sec (5.0 x real-time)\n");
  // The speed is audio seconds over elapsed seconds, 10.0 / 2.00 = 5.0 above. No elapsed time
  // leaves it undefined, shown as dashes, whereas a duration of 0 is a valid 0.0.
  EXPECT_EQ(ProcessingTimeLine(0, 10.0), "\nProcessing took 0.00 sec (-- x real-time)\n");
  EXPECT_EQ(ProcessingTimeLine(1234, 0.0), "\nProcessing took 1.23 sec (0.0 x real-time)\n");
}

}  // namespace
