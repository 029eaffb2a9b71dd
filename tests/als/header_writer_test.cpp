// The encoder's header step through real files: the bytes it writes, the
// rules it derives them by, and its error codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "als/als_decoder.h"
#include "als/als_encoder.h"
#include "io/byte_order.h"
#include "test_files.h"

using namespace als_test;

namespace {

// Runs the header step on `wav` with the front end's default (joint stereo
// on) after `configure`, and returns the header step's result; `out` gets the
// bytes written.
template <typename Configure>
int64_t HeaderOf(const std::vector<uint8_t>& wav, Configure configure, std::vector<uint8_t>& out) {
  const std::string in = TempPath("in.wav"), als = TempPath("out.als");
  AlsEncoder e;
  AnalyseInto(e, wav, in);
  configure(e);
  EXPECT_EQ(e.OpenOutput(als.c_str(), false, false), 0);
  const int64_t rc = e.WriteHeader();
  e.CloseFiles();
  out = ReadFile(als);
  return rc;
}

TEST(HeaderWriter, WorkedExampleStereo16Bit) {
  const std::vector<uint8_t> wav = Wave(2, 44100, 16, std::vector<uint8_t>(4 * 3000, 0));
  std::vector<uint8_t> out;
  EXPECT_EQ(HeaderOf(wav, [](AlsEncoder&) {}, out), 2);  // 3000 samples in frames of 2048
  const std::vector<uint8_t> expect = {0x41, 0x4C, 0x53, 0x00, 0x00, 0x00, 0xAC, 0x44, 0x00, 0x00, 0x0B, 0xB8,
                                       0x00, 0x01, 0x24, 0x07, 0xFF, 0x00, 0x40, 0x0A, 0x18, 0x80,
                                       0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00};
  ASSERT_EQ(out.size(), 78u);  // the first frame starts at byte 22 + 8 + 44 + 4
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 30), expect);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 30, out.begin() + 74),
            std::vector<uint8_t>(wav.begin(), wav.begin() + 44));
}

TEST(HeaderWriter, DerivedFields) {
  const std::vector<uint8_t> wav48 = Wave(2, 48000, 16, std::vector<uint8_t>(400, 0));
  std::vector<uint8_t> out;
  // -g5 without -n: 2048 x 4 samples, block-switching code 3.
  HeaderOf(wav48, [](AlsEncoder& e) { e.SetBlockSwitching(5); }, out);
  ASSERT_GE(out.size(), 22u);
  EXPECT_EQ(out[15] << 8 | out[16], 8191);
  EXPECT_EQ(out[20] >> 6, 3);
  // A frame length that is no multiple of 2^level is replaced.
  HeaderOf(wav48, [](AlsEncoder& e) { e.SetFrameLength(1004); e.SetBlockSwitching(3); }, out);
  EXPECT_EQ(out[15] << 8 | out[16], 4095);
  EXPECT_EQ(out[20] >> 6, 1);
  // Order 0 switches adaptive order off; -i and mono switch joint stereo off.
  HeaderOf(wav48, [](AlsEncoder& e) { e.SetAdaptiveOrder(1); e.SetMaxOrder(0); e.SetJointStereo(-1); }, out);
  EXPECT_EQ(out[18], 0x40);
  EXPECT_EQ(out[19], 0x00);
  EXPECT_EQ(out[20], 0x10);
  HeaderOf(Wave(1, 48000, 16, std::vector<uint8_t>(400, 0)), [](AlsEncoder&) {}, out);
  EXPECT_EQ(out[20], 0x10);
  // Random access every 10 tenths: 10 x 48000 / 20480 = 23 frames, units in the header.
  HeaderOf(Wave(2, 48000, 16, std::vector<uint8_t>(4 * 48000, 0)),
           [](AlsEncoder& e) { e.SetRandomAccess(10); e.SetRaLocation(1); e.SetFrameLength(2048); }, out);
  EXPECT_EQ(out[17], 23);
  EXPECT_EQ(out[18] >> 6, 2);
  // 24 frames: 2 units, 8 table bytes after the CRC.
  EXPECT_EQ(out.size(), 78u + 8);
  // The coefficient table follows the rate.
  HeaderOf(Wave(2, 192000, 16, std::vector<uint8_t>(400, 0)), [](AlsEncoder&) {}, out);
  EXPECT_EQ((out[18] >> 3) & 3, 2);
}

// -z sets RLSLMS (any non-zero mode), with -p also the LTP flag; the
// channel groups of -t and -s are dropped (RLS-LMS takes precedence).
TEST(HeaderWriter, RlsLmsFlags) {
  const std::vector<uint8_t> wav = Wave(2, 44100, 16, std::vector<uint8_t>(400, 0));
  const struct {
    const char* what;
    void (*configure)(AlsEncoder&);
    bool rls, ltp;
  } cases[] = {
      {"-z2", [](AlsEncoder& e) { e.SetRlsLms(2); }, true, false},
      {"-z-1", [](AlsEncoder& e) { e.SetRlsLms(-1); }, true, false},
      {"-z3 -p", [](AlsEncoder& e) { e.SetRlsLms(3); e.SetLtp(1); }, true, true},
      {"-z1 -t2", [](AlsEncoder& e) { e.SetRlsLms(1); e.SetMccGroups(2); }, true, false},
      {"-z1 -s1", [](AlsEncoder& e) { e.SetRlsLms(1); e.SetMccGroups(1); e.SetMccOnly(1); }, true, false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    HeaderOf(wav, c.configure, out);
    ASSERT_GE(out.size(), 22u) << c.what;
    EXPECT_EQ((out[21] & 0x40) != 0, c.rls) << c.what;
    EXPECT_EQ((out[18] & 0x04) != 0, c.ltp) << c.what;
    EXPECT_EQ(out[20] & 0x04, 0) << c.what << ": mc_coding";
    EXPECT_EQ(out[20] & 0x08, 0x08) << c.what << ": joint stereo";
  }
}

TEST(HeaderWriter, FloatInputSetsTheFloatingFlag) {
  std::vector<uint8_t> wav = Wave(2, 48000, 32, std::vector<uint8_t>(800, 0));
  wav[20] = 3;  // format tag: IEEE float
  std::vector<uint8_t> out;
  HeaderOf(wav, [](AlsEncoder&) {}, out);
  EXPECT_EQ(out[14], 0x2E);  // WAVE, 32 bits, floating flag set
  wav[20] = 1;               // the same bytes as 32-bit integers
  HeaderOf(wav, [](AlsEncoder&) {}, out);
  EXPECT_EQ(out[14], 0x2C);
}

// The channel table: each coded channel's input position in b bits, padded
// to whole bytes, and the decoder reads exactly those bytes back.
TEST(HeaderWriter, ChannelRearrangementTable) {
  struct Case {
    int channels;
    std::vector<int32_t> order;  // 1-based, as given with -m
    std::vector<uint8_t> table;
  } cases[] = {
      {4, {4, 3, 2, 1}, {0xE4}},
      {8, {8, 7, 6, 5, 4, 3, 2, 1}, {0xFA, 0xC6, 0x88}},
      {3, {2, 3, 1}, {0x60}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> wav = Wave(c.channels, 44100, 16, {});
    std::vector<uint8_t> out;
    HeaderOf(wav, [&](AlsEncoder& e) { e.SetChannelOrder(static_cast<int32_t>(c.order.size()), c.order.data()); },
             out);
    ASSERT_EQ(out.size(), 22 + c.table.size() + 8 + 44 + 4) << c.channels;
    EXPECT_EQ(out[20] & 1, 1);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 22, out.begin() + 22 + c.table.size()), c.table);
    EXPECT_EQ(LoadU32BE(out.data() + 22 + c.table.size()), 44u);

    const std::string als = TempPath("table.als");
    WriteFile(als, out);
    AlsDecoder d;
    ASSERT_EQ(d.OpenInput(als.c_str(), false), 0);
    AudioFormat f;
    CodecProperties p;
    ASSERT_EQ(d.ReadHeader(f, p, AlsMp4Options()), 0) << c.channels;
    EXPECT_EQ(f.headerSize, 44);
    for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(d.Header().chanPos[i], uint32_t(c.order[i] - 1));
  }
}

TEST(HeaderWriter, UnusableRearrangementIsDropped) {
  struct Case {
    std::vector<int32_t> order;
  } cases[] = {{{2, 1, 3}}, {{1, 1, 2, 3}}, {{1, 2, 3, 5}}, {{1, 2, 3, 0}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    HeaderOf(Wave(4, 44100, 16, {}),
             [&](AlsEncoder& e) { e.SetChannelOrder(static_cast<int32_t>(c.order.size()), c.order.data()); }, out);
    ASSERT_EQ(out.size(), 78u);
    EXPECT_EQ(out[20] & 1, 0);
  }
}

// Raw input of `size` bytes, 8-bit mono, made sparse so that sizes beyond
// 32 bits cost no disk space.
struct RawCase {
  const char* what;
  uint64_t fileSize;
  int64_t header, trailer;
  int randomAccess;
  bool mp4, oafi;
  int64_t result;
};

int64_t EncodeRaw(const RawCase& c, std::vector<uint8_t>& out) {
  const std::string in = TempPath("big.raw"), als = TempPath("big.als");
  { std::ofstream(in, std::ios::binary | std::ios::trunc); }
  std::filesystem::resize_file(in, c.fileSize);
  AlsEncoder e;
  EXPECT_EQ(e.OpenInput(in.c_str()), 0);
  e.SetRawMode(1);
  e.SetChannels(1);
  e.SetWordLength(8);
  e.SetHeaderSize(c.header);
  e.SetTrailerSize(c.trailer);
  AudioFormat f;
  EXPECT_EQ(e.AnalyseInput(f), 0) << c.what;
  e.SetJointStereo(0);
  e.SetFrameLength(32);
  e.SetRandomAccess(c.randomAccess);
  EXPECT_EQ(e.OpenOutput(als.c_str(), c.mp4, c.oafi), 0);
  const int64_t rc = e.WriteHeader();
  e.CloseFiles();
  out = ReadFile(als);
  std::filesystem::remove(in);
  return rc;
}

TEST(HeaderWriter, LimitsAndTheirOrder) {
  const uint64_t k4G = 0xFFFFFFFFull;
  const RawCase cases[] = {
      // More than 2^31 units of one frame each; -3 comes before every other code.
      {"units", (1ull << 36) + 2 * k4G + 64, int64_t(k4G), int64_t(k4G), -1, false, false, -3},
      {"header", 2 * k4G + 64, int64_t(k4G), int64_t(k4G), 0, false, false, -5},
      {"trailer", k4G + 64, 0, int64_t(k4G), 0, false, false, -6},
      {"samples", k4G, 0, 0, 0, false, false, -4},
      // In MP4 mode the count goes to the MP4 file.
      {"samples mp4", k4G, 0, 0, 0, true, false, int64_t(k4G / 32 + 1)},
      // With 'oafi' the header and trailer bytes stay out of the stream.
      {"oafi", 2 * k4G + 64, int64_t(k4G), int64_t(k4G), 0, true, true, 2},
  };
  for (const RawCase& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(EncodeRaw(c, out), c.result) << c.what;
    if (c.result < 0) {
      EXPECT_TRUE(out.empty()) << c.what;  // refused before anything is written
    } else {
      ASSERT_EQ(out.size(), 22u + 8 + 4) << c.what;
      EXPECT_EQ(LoadU32BE(out.data() + 8), c.mp4 && c.fileSize == k4G ? 0xFFFFFFFFu : uint32_t(64)) << c.what;
      EXPECT_EQ(LoadU32BE(out.data() + 22), c.oafi ? 0xFFFFFFFFu : 0u) << c.what;
      EXPECT_EQ(LoadU32BE(out.data() + 26), c.oafi ? 0xFFFFFFFFu : 0u) << c.what;
    }
  }
}

}  // namespace
