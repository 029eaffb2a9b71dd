// The decoder's header steps on hand-built streams: what is refused as not
// valid, and that hostile sizes fail before anything is sized by them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "als/als_decoder.h"
#include "als/header_constants.h"
#include "als/stream_header.h"
#include "test_files.h"

using namespace als_test;

namespace {

// A zero-sample stereo stream with CRC: header, no PCM bytes, the CRC of nothing.
StreamHeader Plain() {
  StreamHeader h;
  h.sampFreq = 44100;
  h.samples = 0;
  h.channels = 2;
  h.fileType = 1;
  h.resolution = 16;
  h.frameLength = 2048;
  h.raFlag = 1;
  h.maxOrder = 10;
  h.jointStereo = true;
  h.crcEnabled = true;
  return h;
}

std::vector<uint8_t> Pack(const StreamHeader& h, const std::vector<uint8_t>& tail) {
  std::vector<uint8_t> v(PackedHeaderBytes(h) + 4);
  v.resize(PackStreamHeader(h, v.data(), v.size()));
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

int ReadHeaderOf(const std::vector<uint8_t>& stream, bool fromMp4 = false, const AlsMp4Options& opts = {},
                 AudioFormat* format = nullptr) {
  const std::string path = TempPath("s.als");
  WriteFile(path, stream);
  AlsDecoder d;
  EXPECT_EQ(d.OpenInput(path.c_str(), fromMp4), 0);
  AudioFormat f;
  CodecProperties p;
  const int rc = d.ReadHeader(f, p, opts);
  if (format) *format = f;
  return rc;
}

TEST(HeaderReader, FillsFormatAndProperties) {
  StreamHeader h = Plain();
  h.fileType = 2;
  h.msbFirst = true;
  h.resolution = 24;
  h.adaptOrder = true;
  h.maxOrder = 1023;
  h.bsLevel = 4;
  h.bgmc = true;
  h.randomAccess = 10;
  h.raFlag = 2;
  h.headerSize = 3;
  h.trailerSize = 2;
  const std::string path = TempPath("s.als");
  WriteFile(path, Pack(h, {1, 2, 3, 4, 5, 0, 0, 0, 0}));
  AlsDecoder d;
  ASSERT_EQ(d.OpenInput(path.c_str(), false), 0);
  AudioFormat f;
  CodecProperties p;
  ASSERT_EQ(d.ReadHeader(f, p, AlsMp4Options()), 0);
  EXPECT_EQ(f.fileType, 2);
  EXPECT_EQ(f.msbFirst, 1);
  EXPECT_EQ(f.channels, 2u);
  EXPECT_EQ(f.resolution, 24);
  EXPECT_EQ(f.intResolution, 24);
  EXPECT_EQ(f.sampleRate, 44100);
  EXPECT_EQ(f.headerSize, 3);
  EXPECT_EQ(f.trailerSize, 2);
  EXPECT_EQ(p.frameLength, 2048);
  EXPECT_EQ(p.adaptiveOrder, 1);
  EXPECT_EQ(p.maxOrder, 1023);
  EXPECT_EQ(p.bsLevel, 4);
  EXPECT_EQ(p.bgmc, 1);  // BGMC streams are accepted
  EXPECT_EQ(p.randomAccess, 10);
  EXPECT_EQ(p.raFlag, 2);
  EXPECT_EQ(p.crcEnabled, 1);
  EXPECT_EQ(p.jointStereo, 1);
  EXPECT_EQ(d.PrepareDecoding(AlsMp4Options()), 0);
}

TEST(HeaderReader, FloatStreamsCodeTwentyFourBitIntegerParts) {
  StreamHeader h = Plain();
  h.floating = true;
  h.resolution = 32;
  AudioFormat f;
  ASSERT_EQ(ReadHeaderOf(Pack(h, {0, 0, 0, 0}), false, {}, &f), 0);
  EXPECT_EQ(f.floating, 1);
  EXPECT_EQ(f.resolution, 32);
  EXPECT_EQ(f.intResolution, 24);
}

TEST(HeaderReader, RefusesInvalidStreams) {
  struct Case {
    const char* what;
    std::function<void(StreamHeader&)> change;
    std::vector<uint8_t> tail;
  } cases[] = {
      {"samples kept outside", [](StreamHeader& h) { h.samples = kKeptOutside; }, {0, 0, 0, 0}},
      {"header kept outside", [](StreamHeader& h) { h.headerSize = kKeptOutside; }, {0, 0, 0, 0}},
      {"trailer kept outside", [](StreamHeader& h) { h.trailerSize = kKeptOutside; }, {0, 0, 0, 0}},
      {"no CRC bytes", [](StreamHeader&) {}, {0, 0}},
      {"RLS-LMS with MCC", [](StreamHeader& h) { h.rlsLms = true; h.mcCoding = true; }, {0, 0, 0, 0}},
      {"float samples that are not 32-bit words", [](StreamHeader& h) { h.floating = true; h.resolution = 24; },
       {0, 0, 0, 0}},
      {"channel table repeats", [](StreamHeader& h) { h.channels = 4; h.chanSort = true; h.chanPos = {0, 1, 1, 3}; },
       {0, 0, 0, 0}},
      // Hostile sizes: a frame costs at least a byte per channel, the PCM
      // header and trailer and the unit table must be in the file.
      {"frames beyond the file",
       [](StreamHeader& h) { h.channels = 65536; h.frameLength = 65536; h.maxOrder = 1023; h.samples = 0xFFFFFFFE; },
       std::vector<uint8_t>(64, 0)},
      {"header beyond the file", [](StreamHeader& h) { h.headerSize = 0xFFFFFFFE; }, {0, 0, 0, 0}},
      {"trailer beyond the file", [](StreamHeader& h) { h.trailerSize = 1000; }, std::vector<uint8_t>(999, 0)},
      {"unit table beyond the file",
       [](StreamHeader& h) { h.samples = 0xFFFFFFFE; h.frameLength = 1; h.randomAccess = 1; h.raFlag = 2; },
       std::vector<uint8_t>(64, 0)},
  };
  for (const Case& c : cases) {
    StreamHeader h = Plain();
    c.change(h);
    EXPECT_EQ(ReadHeaderOf(Pack(h, c.tail)), 1) << c.what;
  }
  // Cut short anywhere in the header, or not a stream at all.
  const std::vector<uint8_t> good = Pack(Plain(), {0, 0, 0, 0});
  EXPECT_EQ(ReadHeaderOf(good), 0);
  // RLS-LMS streams are read, with long-term prediction too.
  for (bool ltp : {false, true}) {
    StreamHeader h = Plain();
    h.rlsLms = true;
    h.ltp = ltp;
    EXPECT_EQ(ReadHeaderOf(Pack(h, {0, 0, 0, 0})), 0) << "RLS-LMS, LTP " << ltp;
  }
  for (size_t cut : {size_t(0), size_t(10), size_t(21), size_t(25)})
    EXPECT_EQ(ReadHeaderOf(std::vector<uint8_t>(good.begin(), good.begin() + cut)), 1) << cut;
  std::vector<uint8_t> wide = good;
  wide[14] = static_cast<uint8_t>((wide[14] & ~0x1C) | 4 << 2);  // resolution code 4: 40 bits
  EXPECT_EQ(ReadHeaderOf(wide), 1);
  std::vector<uint8_t> wrongId = good;
  wrongId[0] = 'a';
  EXPECT_EQ(ReadHeaderOf(wrongId), 1);
}

TEST(HeaderReader, SampleCountFromTheMp4Record) {
  StreamHeader h = Plain();
  h.samples = kKeptOutside;
  const std::vector<uint8_t> s = Pack(h, {0, 0, 0, 0});
  AlsMp4Options opts;
  EXPECT_EQ(ReadHeaderOf(s, false, opts), 1);  // a bare stream cannot hold the marker
  EXPECT_EQ(ReadHeaderOf(s, true, opts), 0);   // totalSamples 0: an empty stream
  opts.totalSamples = 1000000;                 // frames the file cannot hold
  EXPECT_EQ(ReadHeaderOf(s, true, opts), 1);
}

TEST(HeaderReader, UnitSizeTableAndAuxData) {
  // 5 frames of 2048 at a distance of 2: 3 units in the header table. The
  // frames themselves are not decoded here, only the steps before them.
  StreamHeader h = Plain();
  h.samples = 5 * 2048;
  h.randomAccess = 2;
  h.raFlag = 2;
  h.auxData = true;
  std::vector<uint8_t> tail = {0, 0, 0, 0};  // CRC
  for (uint32_t u : {100u, 200u, 0xA1B2C3D4u}) AppendU32BE(tail, u);
  AppendU32BE(tail, 3);  // aux_size
  tail.insert(tail.end(), {9, 9, 9});
  tail.resize(tail.size() + 5 * 2, 0);  // room for the frames
  const std::string path = TempPath("s.als");
  WriteFile(path, Pack(h, tail));
  AlsDecoder d;
  ASSERT_EQ(d.OpenInput(path.c_str(), false), 0);
  AudioFormat f;
  CodecProperties p;
  ASSERT_EQ(d.ReadHeader(f, p, AlsMp4Options()), 0);
  EXPECT_EQ(d.PrepareDecoding(AlsMp4Options()), 5);
  EXPECT_EQ(d.UnitSizes(), (std::vector<uint32_t>{100, 200, 0xA1B2C3D4u}));

  // An aux block running past the end fails the preparation.
  std::vector<uint8_t> bad = Pack(h, tail);
  bad.resize(bad.size() - 5 * 2 - 3);
  bad[bad.size() - 1] = 200;
  bad.resize(bad.size() + 10, 0);
  WriteFile(path, bad);
  AlsDecoder d2;
  ASSERT_EQ(d2.OpenInput(path.c_str(), false), 0);
  ASSERT_EQ(d2.ReadHeader(f, p, AlsMp4Options()), 0);
  EXPECT_EQ(d2.PrepareDecoding(AlsMp4Options()), -2);
}

}  // namespace
