/*
 * Checks the report on a coded stream: the full text for one set of properties, the wording that
 * changes with single settings, and the name given to the original format. For MP4 streams that
 * name comes from the container's options first and from the stream's own header only as a
 * fallback.
 */
#include "cli/stream_report.h"

#include <gtest/gtest.h>

#include "als/codec_properties.h"
#include "capture.h"

namespace {

// The duration is 96000 / 48000 = 2.0 seconds. MCC is never set, so its "no" comes from the
// default of CodecProperties.
TEST(StreamReport, WholeReport) {
  AudioFormat f;
  f.fileType = kFileAiff;
  f.msbFirst = 1;
  f.channels = 2;
  f.resolution = 24;
  f.intResolution = 24;
  f.sampleRate = 48000;
  f.samples = 96000;
  f.headerSize = 54;
  f.trailerSize = 12;
  CodecProperties p;
  p.frameLength = 20480;
  p.adaptiveOrder = 1;
  p.jointStereo = 1;
  p.bsLevel = 5;
  p.randomAccess = 2;
  p.bgmc = 1;
  p.maxOrder = 1023;
  p.ltp = 1;
  const std::string s = Capture([&](std::FILE* o) { PrintStreamProperties(o, f, p, false, AlsMp4Options()); });
  EXPECT_EQ(s,
            "\nAudio Properties"
            "\n  Sample type   : int"
            "\n  Resolution    : 24 bit"
            "\n  Sample Rate   : 48000 Hz"
            "\n  Channels      : 2 ch"
            "\n  Samples/Chan. : 96000"
            "\n  Duration      : 2.0 sec\n"
            "\nCodec Properties"
            "\n  Frame Length  : 20480"
            "\n  BS Level      : 5"
            "\n  Pred. Order   : 1023 (max)"
            "\n  Random Access : yes (2 frames)"
            "\n  BGMC Coding   : yes"
            "\n  Joint Stereo  : yes"
            "\n  MCC enabled   : no"
            "\n  LTP enabled   : yes\n"
            "\nFormat Properties"
            "\n  Orig. Format  : AIFF"
            "\n  Byte Order    : MSB first"
            "\n  Header Size   : 54 bytes"
            "\n  Trailer Size  : 12 bytes\n");
  // A fixed order is printed without "(max)", as it is then the order itself and not an upper
  // limit. A random access distance of 0 turns the "yes" into "no".
  p.adaptiveOrder = 0;
  p.maxOrder = 10;
  p.randomAccess = 0;
  const std::string t = Capture([&](std::FILE* o) { PrintStreamProperties(o, f, p, false, AlsMp4Options()); });
  EXPECT_NE(t.find("\n  Pred. Order   : 10\n  Random Access : no (0 frames)\n"), std::string::npos);
}

TEST(StreamReport, OriginalFormatOfMp4Streams) {
  AudioFormat f;
  f.fileType = kFileRaw;  // what the header inside says
  AlsMp4Options o;
  o.fileType = kFileWave64;
  EXPECT_EQ(OriginalFormatName(f, true, o), "Sony Wave64");
  EXPECT_EQ(OriginalFormatName(f, false, o), "RAW");
  o.fileType = kFileMime;
  // The two control characters, \x01 and \x7f, must come out as blanks so that they cannot reach
  // the terminal.
  o.mimeType = std::string("audio/x-\x01test\x7f", 14);
  EXPECT_EQ(OriginalFormatName(f, true, o), "audio/x- test ");
  o.mimeType.clear();
  EXPECT_EQ(OriginalFormatName(f, true, o), "UNKNOWN");
  // 0xFF in the options hands the choice back to the header, hence AIFF.
  o.fileType = 0xFF;
  f.fileType = kFileAiff;
  EXPECT_EQ(OriginalFormatName(f, true, o), "AIFF");
  // Another unknown number does not fall back: the header still says AIFF, but the result is
  // "UNKNOWN".
  o.fileType = 9;
  EXPECT_EQ(OriginalFormatName(f, true, o), "UNKNOWN");
}

}  // namespace
