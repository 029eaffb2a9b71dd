// A PCM file without audio: the stream is a complete header and no frame,
// and decoding restores the file byte for byte, trailer included.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "als/als_decoder.h"
#include "als/als_encoder.h"
#include "io/byte_order.h"
#include "test_files.h"

using namespace als_test;

namespace {

struct Run {
  bool crc;
  bool oafi;
};

std::vector<uint8_t> Encode(const std::vector<uint8_t>& wav, const Run& r) {
  const std::string in = TempPath("in.wav"), als = TempPath("out.als");
  AlsEncoder e;
  const AudioFormat f = AnalyseInto(e, wav, in);
  EXPECT_EQ(f.samples, 0);
  e.SetCrc(r.crc ? 1 : 0);
  EXPECT_EQ(e.OpenOutput(als.c_str(), r.oafi, r.oafi), 0);
  EXPECT_EQ(e.EncodeFile(), 0);
  int64_t pcm = 0, alsSize = 0;
  e.GetFileSizes(pcm, alsSize);
  EXPECT_EQ(pcm, static_cast<int64_t>(wav.size()));
  EXPECT_EQ(e.CloseFiles(), 0);
  const std::vector<uint8_t> out = ReadFile(als);
  EXPECT_EQ(alsSize, static_cast<int64_t>(out.size()));
  return out;
}

// Decodes `stream`; with `toFile` false it is a verification pass.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& stream, bool toFile, int64_t& result,
                            const AlsMp4Options& opts = AlsMp4Options(), bool fromMp4 = false) {
  const std::string als = TempPath("in.als"), pcm = TempPath("out.wav");
  WriteFile(als, stream);
  AlsDecoder d;
  EXPECT_EQ(d.OpenInput(als.c_str(), fromMp4), 0);
  AudioFormat f;
  CodecProperties p;
  result = d.ReadHeader(f, p, opts);
  if (result != 0) return {};
  if (toFile) {
    EXPECT_EQ(d.OpenOutput(pcm.c_str()), 0);
  }
  result = d.DecodeFile(opts);
  d.CloseFiles();
  return toFile ? ReadFile(pcm) : std::vector<uint8_t>();
}

TEST(EmptyStream, HeaderWithTrailerRestoresTheFile) {
  const std::vector<uint8_t> trailer = Ramp(100, 7);
  const std::vector<uint8_t> wav = Wave(2, 44100, 16, {}, trailer);
  const std::vector<uint8_t> als = Encode(wav, {true, false});
  // Header, the 44 + 100 PCM bytes, the CRC of no bytes; no frame.
  ASSERT_EQ(als.size(), 22u + 8 + 44 + 100 + 4);
  EXPECT_EQ(LoadU32BE(als.data() + 8), 0u);
  EXPECT_EQ(LoadU32BE(als.data() + 26), 100u);
  EXPECT_EQ(std::vector<uint8_t>(als.begin() + 74, als.begin() + 174), trailer);
  EXPECT_EQ(LoadU32BE(als.data() + 174), 0u);

  int64_t result = -9;
  EXPECT_EQ(Decode(als, true, result), wav);
  EXPECT_EQ(result, 0);
  Decode(als, false, result);
  EXPECT_EQ(result, 0);
}

TEST(EmptyStream, WithoutCrcThereIsNoCrcField) {
  const std::vector<uint8_t> wav = Wave(1, 8000, 8, {}, Ramp(100));
  const std::vector<uint8_t> als = Encode(wav, {false, false});
  ASSERT_EQ(als.size(), 22u + 8 + 44 + 100);
  EXPECT_EQ(als[21], 0x00);
  int64_t result = -9;
  EXPECT_EQ(Decode(als, true, result), wav);
  EXPECT_EQ(result, 0);
}

// Bytes still buffered when the output is closed are data too: a device
// that cannot take them makes the close fail.
TEST(EmptyStream, FailedCloseOfTheOutputIsReported) {
  const std::vector<uint8_t> als = Encode(Wave(2, 44100, 16, {}, Ramp(100)), {true, false});
  const std::string path = TempPath("in.als");
  WriteFile(path, als);
  AlsDecoder d;
  ASSERT_EQ(d.OpenInput(path.c_str(), false), 0);
  AudioFormat f;
  CodecProperties p;
  ASSERT_EQ(d.ReadHeader(f, p, AlsMp4Options()), 0);
  if (d.OpenOutput("/dev/full") != 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(d.DecodeFile(AlsMp4Options()), 0);
  EXPECT_NE(d.CloseFiles(), 0);
}

TEST(EmptyStream, StoredCrcThatDoesNotMatchIsReported) {
  std::vector<uint8_t> als = Encode(Wave(2, 44100, 16, {}), {true, false});
  als.back() = 1;
  int64_t result = -9;
  Decode(als, false, result);
  EXPECT_EQ(result, 1);
}

// With 'oafi' the PCM header and trailer are only marked in the stream; the
// decoder of a stream rebuilt from MP4 takes them from the source file the
// conversion names.
TEST(EmptyStream, HeaderAndTrailerKeptOutside) {
  const std::vector<uint8_t> trailer = Ramp(100, 7);
  const std::vector<uint8_t> wav = Wave(2, 44100, 16, {}, trailer);
  const std::vector<uint8_t> als = Encode(wav, {true, true});
  ASSERT_EQ(als.size(), 22u + 8 + 4);
  EXPECT_EQ(LoadU32BE(als.data() + 22), 0xFFFFFFFFu);
  EXPECT_EQ(LoadU32BE(als.data() + 26), 0xFFFFFFFFu);

  // The source: some other bytes, then the header at 5, the trailer at 60.
  std::vector<uint8_t> source(60 + trailer.size(), 0xDD);
  std::fill(source.begin(), source.begin() + 5, 0xEE);
  std::copy(wav.begin(), wav.begin() + 44, source.begin() + 5);
  std::copy(trailer.begin(), trailer.end(), source.begin() + 60);
  const std::string src = TempPath("source.mp4");
  WriteFile(src, source);
  AlsMp4Options opts;
  opts.sourcePath = src;
  opts.headerSize = 44;
  opts.headerOffset = 5;
  opts.trailerSize = 100;
  opts.trailerOffset = 60;

  int64_t result = -9;
  EXPECT_EQ(Decode(als, true, result, opts, true), wav);
  EXPECT_EQ(result, 0);
  // The markers are only valid in a stream that comes from an MP4 file.
  Decode(als, true, result, opts, false);
  EXPECT_EQ(result, 1);
  // A source that does not hold the bytes fails the copy.
  opts.trailerOffset = 61;
  Decode(als, true, result, opts, true);
  EXPECT_EQ(result, -2);
}

}  // namespace
