// The conversions between bare streams (written by the encoder) and MP4
// files: round trips byte for byte, the samples the track gets, the
// AudioSpecificConfig, the 'oafi' items, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "als/als_encoder.h"
#include "als/test_files.h"
#include "io/byte_order.h"
#include "memory_stream.h"
#include "mp4/a2m_error.h"
#include "mp4/als_mp4_conversion.h"
#include "mp4/als_mp4_reader.h"
#include "mp4/als_mp4_writer.h"
#include "mp4/audio_config.h"
#include "mp4/file_range_reader.h"

namespace {

using als_test::ReadFile;
using als_test::TempPath;
using als_test::WriteFile;

std::vector<uint8_t> Audio(int channels, size_t frames) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      // A sine per channel, at a multiple of the first one's frequency, plus a repeating pattern
      // from 0 to 12 that makes it less smooth. The sum stays within about 9012 and so fits 16
      // bits; only the low two bytes are kept. Nothing is random, so each run encodes the same
      // data.
      const int s = static_cast<int>(9000 * std::sin(0.01 * double(i) * (c + 1))) + static_cast<int>(i * 7 % 13);
      als_test::PutLE(v, static_cast<uint32_t>(s), 2);
    }
  }
  return v;
}

// The defaults describe a stream without random access, which the MP4 file holds as a single
// sample.
struct Encoding {
  int rate = 44100;
  size_t frames = 30000;
  int randomAccess = 0;  // -r
  int raLocation = 0;    // -u
  int frameLength = 0;   // -n (0: automatic)
  bool oafi = false;     // header and trailer kept outside the stream
  std::vector<uint8_t> trailer;
};

Encoding Enc(int rate, size_t frames, int randomAccess, int raLocation) {
  Encoding e;
  e.rate = rate;
  e.frames = frames;
  e.randomAccess = randomAccess;
  e.raLocation = raLocation;
  return e;
}

// Encodes a 16-bit stereo WAVE file into a bare stream; returns the stream
// path (the PCM file is `pcm`).
std::string Encode(const Encoding& e, const std::string& tag, std::string& pcm) {
  pcm = TempPath(tag + ".wav");
  const std::string als = TempPath(tag + ".als");
  AlsEncoder enc;
  // The input is analysed first, then the settings are made, and all of them must be in place
  // before OpenOutput.
  als_test::AnalyseInto(enc, als_test::Wave(2, e.rate, 16, Audio(2, e.frames), e.trailer), pcm);
  // 0 stands for the automatic choice here and is not passed on, so the encoder keeps the length
  // it chose itself.
  if (e.frameLength) enc.SetFrameLength(e.frameLength);
  enc.SetRandomAccess(e.randomAccess);
  enc.SetRaLocation(e.raLocation);
  // One flag serves for both arguments, so header and trailer are left out of the stream together
  // or not at all.
  EXPECT_EQ(enc.OpenOutput(als.c_str(), e.oafi, e.oafi), 0);
  EXPECT_EQ(enc.EncodeFile(), 0);
  EXPECT_EQ(enc.CloseFiles(), 0);
  return als;
}

// The options of the front end for one direction.
AlsMp4Options ToMp4(const std::string& als, const std::string& mp4, const std::string& pcm, uint64_t samples) {
  AlsMp4Options o;
  o.stripRauSize = 1;
  o.inputPath = als;
  o.outputPath = mp4;
  o.sourcePath = pcm;
  o.totalSamples = samples;
  o.fileType = 1;
  o.callerKeepsSizes = 1;
  return o;
}

// Total samples, source path and file type are left unset because the conversion fills them in
// from the MP4 file; the round trip test reads them back from the same object.
AlsMp4Options ToAls(const std::string& mp4, const std::string& als, uint16_t rauMode = 0) {
  AlsMp4Options o;
  o.stripRauSize = 1;
  o.rauMode = rauMode;
  o.inputPath = mp4;
  o.outputPath = als;
  o.callerKeepsSizes = 1;
  return o;
}

// The durations and sizes of the track's samples.
void Samples(const std::string& mp4, std::vector<uint32_t>& durations, std::vector<uint32_t>& sizes) {
  InputFileStream in;
  // An ASSERT in this helper leaves only the helper. The calling test goes on with empty vectors,
  // and its comparison fails.
  ASSERT_TRUE(in.open(mp4.c_str(), 0));
  AlsMp4Reader r;
  ASSERT_TRUE(r.open(&in)) << r.lastError;
  SampleLocation s;
  // The track's sample count is not asked for; the loop ends when sampleInfo refuses an index.
  for (size_t i = 0; r.sampleInfo(i, s); ++i) {
    durations.push_back(s.duration);
    sizes.push_back(s.size);
  }
}

TEST(Conversion, BareStreamsComeBackByteForByte) {
  struct {
    const char* what;
    Encoding e;
    // The samples carry no unit sizes, so the way back must be told where to put them: 0 in front
    // of the units, 1 in a table. It has to match the raLocation of the encoding, or the bytes
    // would differ.
    uint16_t rauMode;
  } cases[] = {
      {"no random access: one sample", {}, 0},
      {"unit sizes in front of the units", Enc(44100, 30000, 1, 0), 0},
      {"a unit every frame", Enc(44100, 30000, -1, 0), 0},
      {"unit size table, rebuilt from the sample sizes", Enc(48000, 40000, 2, 1), 1},
      {"with the 'oafi' record", [] {
         Encoding e;
         e.randomAccess = 1;
         e.oafi = true;
         e.trailer = als_test::Ramp(7);
         return e;
       }(), 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string pcm;
    // The number gives each case its own files, so a case cannot pass by reading what an earlier
    // one left behind.
    const std::string tag = "rt" + std::to_string(n++);
    const std::string als = Encode(c.e, tag, pcm);
    const std::string mp4 = TempPath(tag + ".mp4");
    const std::string back = TempPath(tag + ".back");
    AlsMp4Options there = ToMp4(als, mp4, pcm, c.e.frames);
    if (c.e.oafi) {
      // The stream does not contain the PCM header in this case, so the converter must be told how
      // much of the source file to take: 44 bytes of WAVE header and the 7 bytes of trailer.
      there.headerSize = 44;
      there.trailerSize = c.e.trailer.size();
      there.forceOafi = 1;
    }
    ASSERT_EQ(ConvertAlsToMp4(there), A2MERR_NONE);
    AlsMp4Options back_ = ToAls(mp4, back, c.rauMode);
    ASSERT_EQ(ConvertMp4ToAls(back_), A2MERR_NONE);
    EXPECT_EQ(ReadFile(back), ReadFile(als));
    EXPECT_EQ(back_.totalSamples, c.e.frames);
    EXPECT_EQ(back_.sourcePath, mp4);
    EXPECT_EQ(back_.fileType, 1);
    if (c.e.oafi) {
      // The items point at the PCM header and trailer inside 'mdat'.
      const std::vector<uint8_t> file = ReadFile(mp4), source = ReadFile(pcm);
      ASSERT_EQ(back_.headerSize, 44u);
      ASSERT_EQ(back_.trailerSize, 7u);
      // 24 bytes come before 'mdat' and 8 are its own header, so its first data byte is at 32. The
      // 44-byte PCM header is stored first and ends at 76.
      EXPECT_EQ(back_.headerOffset, 24u + 8);
      EXPECT_EQ(std::vector<uint8_t>(file.begin() + 32, file.begin() + 76),
                std::vector<uint8_t>(source.begin(), source.begin() + 44));
      EXPECT_EQ(std::vector<uint8_t>(file.begin() + back_.trailerOffset, file.begin() + back_.trailerOffset + 7),
                c.e.trailer);
    }
  }
}

TEST(Conversion, OneSamplePerRandomAccessUnit) {
  // Random access every 10 frames of 2048 (10 tenths of a second at
  // 20480 Hz): 100000 samples make 49 frames in 5 units.
  Encoding e;
  e.rate = 20480;
  e.frames = 100000;
  e.randomAccess = 10;
  e.frameLength = 2048;
  std::string pcm;
  const std::string als = Encode(e, "units", pcm);
  const std::string mp4 = TempPath("units.mp4");
  ASSERT_EQ(ConvertAlsToMp4(ToMp4(als, mp4, pcm, e.frames)), A2MERR_NONE);
  std::vector<uint32_t> durations, sizes;
  Samples(mp4, durations, sizes);
  // Ten frames of 2048 are 20480 samples. Four full units cover 81920, which leaves 100000 - 81920
  // = 18080 for the last one.
  EXPECT_EQ(durations, (std::vector<uint32_t>{20480, 20480, 20480, 20480, 18080}));
  // The samples are the units without their size fields: the first field
  // follows the configuration (22 bytes, the two sizes, the 44-byte WAVE
  // header, the CRC).
  const std::vector<uint8_t> stream = ReadFile(als);
  // The size field does not count its own 4 bytes, so it equals the size of the sample.
  EXPECT_EQ(LoadU32BE(stream.data() + 22 + 8 + 44 + 4), sizes[0]);

  // Back with the sizes in a table (rauMode 1), or not at all (rauMode 2).
  for (uint16_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    const std::string back = TempPath("units.back" + std::to_string(mode));
    AlsMp4Options o = ToAls(mp4, back, mode);
    // Dropping the sizes prints a message and keeping them prints nothing, so the output is
    // captured to tell the two apart.
    testing::internal::CaptureStdout();
    ASSERT_EQ(ConvertMp4ToAls(o), A2MERR_NONE);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<uint8_t> b = ReadFile(back);
    // The top two bits of byte 18 say where the sizes are: 2 for the table, 0 for none. The
    // converter has to rewrite them, as the encoder's stream had its sizes in front of the units.
    EXPECT_EQ(b[18] >> 6, mode == 1 ? 2 : 0);
    EXPECT_EQ(out.empty(), mode == 1);
    // Taking out the size fields saves 4 bytes for each of the 5 units, 20 in all. The table adds
    // the same 20, so mode 1 ends at the original length and mode 2 stays 20 bytes shorter.
    EXPECT_EQ(b.size(), stream.size() - 4 * sizes.size() + (mode == 1 ? 4 * sizes.size() : 0));
  }
  AlsMp4Options bad = ToAls(mp4, TempPath("units.bad"), 3);
  EXPECT_EQ(ConvertMp4ToAls(bad), A2MERR_INVALID_OPTION);
  EXPECT_TRUE(std::ifstream(TempPath("units.bad")).good()) << "refused after the output was created";
}

TEST(Conversion, AudioSpecificConfigPrefix) {
  uint8_t b[kAscPrefixBytes];
  WriteAscPrefix(44100, b);
  // The type is the escape 11111 and then 36 - 32 = 4 in 6 bits; the rate is the escape 1111 and
  // then 24 bits. These start at the last bit of the second byte, so 44100 (0xAC44) appears
  // shifted left by one as 01 58 88.
  EXPECT_EQ(std::vector<uint8_t>(b, b + 6), (std::vector<uint8_t>{0xF8, 0x9E, 0x01, 0x58, 0x88, 0x00}));
  WriteAscPrefix(48000, b);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 6), (std::vector<uint8_t>{0xF8, 0x9E, 0x01, 0x77, 0x00, 0x00}));
  WriteAscPrefix(0x800000, b);
  // Only a rate with bit 23 set reaches the last bit of the second byte, turning 0x9E into 0x9F.
  EXPECT_EQ(b[1], 0x9F);
  EXPECT_EQ(AudioObjectType(b, 6), 36);
  const uint8_t aac[] = {0x12, 0x10};
  // Without the escape the type is just the first 5 bits: 0x12 is 00010 010, which gives 2.
  EXPECT_EQ(AudioObjectType(aac, 2), 2);
}

// An MP4 file with the given configuration bytes and one sample.
std::string Mp4WithConfig(const std::vector<uint8_t>& config, const std::string& tag) {
  const std::string path = TempPath(tag + ".mp4");
  OutputFileStream out;
  EXPECT_TRUE(out.open(path.c_str(), 0, 0));
  AlsMp4Writer w;
  // The writer takes the configuration bytes without judging them, so unusable ones get into a
  // well-formed file and the failure is left to the conversion back.
  EXPECT_TRUE(w.open(&out, 48000, 2, 16, 1, config.data(), config.size(), false, false));
  const uint8_t sample[4] = {1, 2, 3, 4};
  EXPECT_TRUE(w.writeSample(sample, 4, 100, true));
  // finalize still writes to the stream, so it must come before close.
  EXPECT_TRUE(w.finalize());
  EXPECT_TRUE(out.close());
  return path;
}

TEST(Conversion, Failures) {
  std::string pcm;
  Encoding plain;
  const std::string als = Encode(plain, "fail", pcm);
  const std::vector<uint8_t> stream = ReadFile(als);

  // Not a stream: refused before the output is created.
  std::vector<uint8_t> notAls = stream;
  notAls[0] = 0x40;
  const std::string bad = TempPath("notals.als"), out = TempPath("notals.mp4");
  WriteFile(bad, notAls);
  // A file left by an earlier run would hide the result: only after removing it does an empty read
  // show that no output was made.
  std::remove(out.c_str());
  EXPECT_EQ(ConvertAlsToMp4(ToMp4(bad, out, pcm, 30000)), A2MERR_INVALID_ALSID);
  EXPECT_TRUE(ReadFile(out).empty());
  EXPECT_EQ(ConvertAlsToMp4(ToMp4(TempPath("missing.als"), out, pcm, 1)), A2MERR_OPEN_FILE);

  // Random access without unit sizes.
  Encoding noSizes;
  noSizes.randomAccess = 1;
  noSizes.raLocation = 2;
  // Location 2 marks random access but stores no sizes, so the converter cannot tell where one
  // unit ends and the next begins.
  EXPECT_EQ(ConvertAlsToMp4(ToMp4(Encode(noSizes, "nosizes", pcm), out, pcm, 30000)), A2MERR_NO_RAU_SIZE);

  // Configurations in the track.
  std::vector<uint8_t> asc(kAscPrefixBytes);
  WriteAscPrefix(48000, asc.data());
  const size_t prefix = 22;
  std::vector<uint8_t> withHeader = asc;
  // A full configuration is the prefix and then the start of the stream: 22 bytes of fixed fields,
  // two 4-byte sizes and the 44-byte WAVE header. Dropping the last byte leaves 43 of the 44
  // header bytes announced.
  withHeader.insert(withHeader.end(), stream.begin(), stream.begin() + prefix + 8 + 44);
  std::vector<uint8_t> cut(withHeader.begin(), withHeader.end() - 1);
  std::vector<uint8_t> notAlsType = withHeader;
  // 0x10 begins with the bits 00010, so the object type reads as 2 while the rest stays as it was.
  notAlsType[0] = 0x10;
  struct {
    const char* what;
    std::vector<uint8_t> config;
    A2MERR result;
  } cases[] = {
      {"five bytes", std::vector<uint8_t>(asc.begin(), asc.begin() + 5), A2MERR_INVALID_CONFIG},
      {"object type 2", notAlsType, A2MERR_NOT_ALS},
      {"cut one byte short in the PCM header", cut, A2MERR_INVALID_CONFIG},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AlsMp4Options o = ToAls(Mp4WithConfig(c.config, "cfg" + std::to_string(n++)), TempPath("cfg.als"));
    EXPECT_EQ(ConvertMp4ToAls(o), c.result);
  }
  AlsMp4Options missing = ToAls(TempPath("missing.mp4"), TempPath("x.als"));
  EXPECT_EQ(ConvertMp4ToAls(missing), A2MERR_OPEN_FILE);
  // The bare stream exists and opens, so the error comes from the MP4 reader and not from opening,
  // unlike the missing file above.
  AlsMp4Options notMp4 = ToAls(als, TempPath("x.als"));
  EXPECT_EQ(ConvertMp4ToAls(notMp4), A2MERR_INIT_MP4READER);
}

TEST(Conversion, ErrorNames) {
  EXPECT_STREQ(A2MErrorName(A2MERR_NONE), "A2MERR_NONE");
  EXPECT_STREQ(A2MErrorName(A2MERR_INIT_MP4READER), "A2MERR_INIT_MP4READER");
  EXPECT_STREQ(A2MErrorName(A2MERR_RAU_TOO_BIG), "A2MERR_RAU_TOO_BIG");
  // Codes without a name, above the range or negative, give a fixed text, so callers can print the
  // result without checking it.
  EXPECT_STREQ(A2MErrorName(25), "(unknown error)");
  EXPECT_STREQ(A2MErrorName(-1), "(unknown error)");
}

TEST(Conversion, FileRangeReaderEndsWithTheFile) {
  const std::string path = TempPath("range.bin");
  const std::vector<uint8_t> ramp = als_test::Ramp(3000);
  WriteFile(path, ramp);
  std::vector<uint8_t> got;
  const auto sink = [&](const uint8_t* p, size_t n) {
    got.insert(got.end(), p, p + n);
    return true;
  };
  // Only 10 of the 100 bytes asked for are left after offset 2990. They are delivered and the
  // short range counts as success.
  EXPECT_EQ(CopyFileRange(path.c_str(), 2990, 100, A2MERR_WRITE_HEADER, sink), A2MERR_NONE);
  EXPECT_EQ(got, std::vector<uint8_t>(ramp.begin() + 2990, ramp.end()));
  got.clear();
  // A negative offset counts from the end of the file: -4 of 3000 starts at 2996.
  EXPECT_EQ(CopyFileRange(path.c_str(), -4, 4, A2MERR_WRITE_TRAILER, sink), A2MERR_NONE);
  EXPECT_EQ(got, std::vector<uint8_t>(ramp.end() - 4, ramp.end()));
  // The code passed in is returned when the sink refuses the data, so the caller decides which
  // failure is reported. A file that cannot be opened gives A2MERR_OPEN_FILE whatever code was
  // passed, as the next check shows.
  EXPECT_EQ(CopyFileRange(path.c_str(), 0, 10, A2MERR_WRITE_TRAILER, [](const uint8_t*, size_t) { return false; }),
            A2MERR_WRITE_TRAILER);
  EXPECT_EQ(CopyFileRange(TempPath("none").c_str(), 0, 10, A2MERR_WRITE_HEADER, sink), A2MERR_OPEN_FILE);
}

}  // namespace
