/*
 * Converts between one int32 array per channel and interleaved PCM bytes, and checks the result
 * from several sides. Random data holds the fast packers to the reference ones, while fixed byte
 * patterns pin down what both must produce. The file functions are then run as a chain: write,
 * compare the staging bytes, close, read back, and read once more at the end of the file. Float
 * samples go through as 32-bit patterns and are compared as integers throughout.
 */
#include "io/sample_packing.h"

#include <gtest/gtest.h>

#include <random>

#include "temp_dir.h"

namespace {

// Channel arrays with the pointer table the packers take.
struct Channels {
  std::vector<std::vector<int32_t>> data;
  // Holds addresses inside `data`. An inner vector that reallocates, or a copy of the whole
  // struct, would leave these pointing at other storage, so the arrays keep the length given at
  // construction.
  std::vector<int32_t*> ptr;
  Channels(uint32_t C, int64_t N) : data(C, std::vector<int32_t>(size_t(N))), ptr(C) {
    for (uint32_t c = 0; c < C; ++c) ptr[c] = data[c].data();
  }
  int32_t* const* p() { return ptr.data(); }
  // Adds const to the samples as well as to the pointers. The language allows this conversion
  // without a cast only because the pointers in the middle are const too.
  const int32_t* const* cp() const { return const_cast<int32_t* const*>(ptr.data()); }
};

// Random samples in the range a width can hold (8-bit unsigned: -128..127 either way).
void Fill(Channels& ch, int width, std::mt19937& rng) {
  const int bits = 8 * width;
  for (auto& v : ch.data)
    for (auto& x : v) {
      const uint32_t r = rng();
      // The left shift puts the sample's top bit into bit 31 and the right shift copies it down
      // again, which extends the sign. At width 2, low bits 0x8001 become 0x80010000 and then
      // -32767.
      x = bits == 32 ? int32_t(r) : int32_t(r << (32 - bits)) >> (32 - bits);
    }
}

TEST(SamplePacking, FastMatchesReferenceOnRandomData) {
  std::mt19937 rng(42);
  // Buffers of exactly the frames' bytes: a fast path that reads past a
  // sample must stop before the last one.
  for (uint32_t C : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u}) {
    for (int width = 1; width <= 4; ++width) {
      for (int msb = 0; msb <= 1; ++msb) {
        // No frame, one and two frames leave little or nothing for a block loop, and 1000 + C
        // gives a different long length for each channel count, so the leftover after whole blocks
        // varies.
        for (int64_t N : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{1000 + C}}) {
          SCOPED_TRACE(testing::Message() << "C " << C << " width " << width << " msb " << msb << " N " << N);
          std::vector<uint8_t> bytes(size_t(C * N * width));
          for (auto& b : bytes) b = uint8_t(rng());
          Channels fast(C, N), ref(C, N);
          UnpackSamples(bytes.data(), fast.p(), C, N, width, msb);
          UnpackSamplesRef(bytes.data(), ref.p(), C, N, width, msb);
          ASSERT_EQ(fast.data, ref.data);

          Channels in(C, N);
          // Values must fit the width, or packing would drop their upper bits and the round trip
          // below could not return them.
          Fill(in, width, rng);
          // Eight guard bytes follow the frames. Comparing the whole vectors also compares the
          // guards, so a stray write by one packer shows; the check of the first guard byte
          // catches one that both make.
          std::vector<uint8_t> a(bytes.size() + 8, 0xEE), b(bytes.size() + 8, 0xEE);
          PackSamples(in.cp(), C, N, width, msb, a.data());
          PackSamplesRef(in.cp(), C, N, width, msb, b.data());
          ASSERT_EQ(a, b);
          EXPECT_EQ(a[bytes.size()], 0xEE);  // nothing written past the frame
          // Round trip.
          Channels back(C, N);
          UnpackSamples(a.data(), back.p(), C, N, width, msb);
          ASSERT_EQ(back.data, in.data);
        }
      }
    }
  }
}

// Agreement with the reference cannot show a mistake that both share, so these bytes and values
// are written out by hand. At width 3 with msb 0, the bytes 00 00 80 form 0x800000, whose top bit
// is the sign: -8388608.
TEST(SamplePacking, KnownValues) {
  struct Case {
    int width, msb;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> values;
  } cases[] = {
      {1, 0, {0x00, 0x80, 0xFF}, {-128, 0, 127}},  // unsigned with offset 128
      {1, 1, {0x00, 0x80, 0xFF}, {0, -128, -1}},   // signed (AIFF)
      {2, 0, {0x34, 0x12, 0xFF, 0xFF}, {0x1234, -1}},
      {2, 1, {0x12, 0x34, 0x80, 0x00}, {0x1234, -32768}},
      {3, 0, {0x00, 0x00, 0x80, 0x56, 0x34, 0x12}, {-8388608, 0x123456}},
      {3, 1, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, {8388607, -2}},
      {4, 0, {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80}, {0x12345678, INT32_MIN}},
      {4, 1, {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFF}, {0x12345678, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " msb " << c.msb);
    const int64_t N = int64_t(c.values.size());
    Channels ch(1, N);
    UnpackSamples(c.bytes.data(), ch.p(), 1, N, c.width, c.msb);
    EXPECT_EQ(ch.data[0], c.values);
    // The table must hold backwards as well: at width 1 the value 0 packs to 0x80 with msb 0, but
    // to 0x00 with msb 1.
    std::vector<uint8_t> back(c.bytes.size());
    PackSamples(ch.cp(), 1, N, c.width, c.msb, back.data());
    EXPECT_EQ(back, c.bytes);
  }
}

TEST(SamplePacking, InterleavedLayout) {
  // Stereo 16-bit, 3 sample frames: L0 R0 L1 R1 L2 R2.
  Channels ch(2, 3);
  ch.data[0] = {1, 2, 3};
  ch.data[1] = {-1, -2, -3};
  std::vector<uint8_t> bytes(12);
  PackSamples(ch.cp(), 2, 3, 2, 0, bytes.data());
  // Each frame takes 4 bytes, low byte first: L0 = 1 is 01 00, then R0 = -1 is FF FF, then L1
  // follows at byte 4.
  EXPECT_EQ(bytes, std::vector<uint8_t>({1, 0, 0xFF, 0xFF, 2, 0, 0xFE, 0xFF, 3, 0, 0xFD, 0xFF}));
}

TEST(SamplePacking, FileReadersAndWriters) {
  TempDir dir;
  const std::string path = dir.File("pcm.raw");
  const uint32_t C = 3;
  const int64_t N = 257;
  std::mt19937 rng(7);
  for (int res : {8, 16, 24, 32}) {
    for (int msb = 0; msb <= 1; ++msb) {
      SCOPED_TRACE(testing::Message() << "res " << res << " msb " << msb);
      const int w = PcmBytesPerSample(res);
      Channels in(C, N);
      Fill(in, w, rng);
      // Sized for the widest format, 4 bytes a sample, so one formula serves every resolution.
      std::vector<uint8_t> staging(C * N * 4 + 16);
      AudioFile* out = nullptr;
      ASSERT_EQ(OpenAudioFileForWriting(path.c_str(), &out), 0);
      int64_t wrote;
      switch (res) {
        case 8:
          // The 8-bit functions take no byte order, so both msb passes do the same work here.
          wrote = WriteSamples8(in.cp(), C, N, staging.data(), out);
          break;
        case 16:
          wrote = WriteSamples16(in.cp(), C, N, msb, staging.data(), out);
          break;
        case 24:
          wrote = WriteSamples24(in.cp(), C, N, msb, staging.data(), out);
          break;
        default:
          wrote = WriteSamples32(in.cp(), C, N, msb, staging.data(), out);
          break;
      }
      EXPECT_EQ(wrote, C * N * w);
      // With no output file the staging bytes are still made (for the CRC).
      std::vector<uint8_t> dry(staging.size());
      // At 8 bits the generic function must be told msb 0: msb 1 would choose signed bytes, and
      // the staging bytes would differ from those of WriteSamples8 by the offset 128.
      EXPECT_EQ(WritePcmSamples(in.cp(), C, N, res, res == 8 ? 0 : msb, dry.data(), nullptr), 0);
      EXPECT_TRUE(std::equal(dry.begin(), dry.begin() + C * N * w, staging.begin()));
      ASSERT_EQ(CloseAudioFile(out), 0);
      const std::vector<uint8_t> file = ReadFileBytes(path);
      ASSERT_EQ(int64_t(file.size()), C * N * w);

      AudioFile* f = nullptr;
      ASSERT_EQ(OpenAudioFileForReading(path.c_str(), &f), 0);
      Channels back(C, N);
      // Wipes what the writer left, so the later comparison with the file proves that the reader
      // filled the staging buffer itself.
      std::fill(staging.begin(), staging.end(), 0xAB);
      int64_t got;
      switch (res) {
        case 8:
          got = ReadSamples8(back.p(), C, N, staging.data(), f);
          break;
        case 16:
          got = ReadSamples16(back.p(), C, N, msb, staging.data(), f);
          break;
        case 24:
          got = ReadSamples24(back.p(), C, N, msb, staging.data(), f);
          break;
        default:
          got = ReadSamples32(back.p(), C, N, msb, staging.data(), f);
          break;
      }
      EXPECT_EQ(got, C * N * w);
      EXPECT_EQ(back.data, in.data);
      EXPECT_TRUE(std::equal(file.begin(), file.end(), staging.begin()));
      // At the end of the file: nothing arrives, the samples read as if zero bytes.
      got = ReadPcmSamples(back.p(), C, N, res, res == 8 ? 0 : msb, staging.data(), f);
      EXPECT_EQ(got, 0);
      // A zero byte at 8 bits is the lowest unsigned value, which the offset turns into 0 - 128 =
      // -128; in the wider formats zero bytes are simply 0.
      EXPECT_EQ(back.data[0][0], res == 8 ? -128 : 0);
      EXPECT_EQ(staging[0], 0);
      ASSERT_EQ(CloseAudioFile(f), 0);
    }
  }
}

TEST(SamplePacking, FloatPatternsPassUnchanged) {
  TempDir dir;
  const std::string path = dir.File("f.raw");
  const std::vector<uint8_t> bytes = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x80,   // 1.0f, -0.0f
                                      0x01, 0x00, 0xC0, 0x7F, 0xFF, 0xFF, 0x7F, 0x7F};  // NaN, max
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  AudioFile* f = nullptr;
  ASSERT_EQ(OpenAudioFileForReading(path.c_str(), &f), 0);
  // Kept as integers because float comparison would not do: a NaN is unequal to itself, and -0.0
  // equals 0.0, so a lost sign would pass.
  std::vector<uint32_t> a(2), b(2);
  uint32_t* fl[2] = {a.data(), b.data()};
  std::vector<uint8_t> staging(64);
  EXPECT_EQ(ReadFloatSamples(2, 2, 0, staging.data(), f, fl), 16);
  EXPECT_EQ(a, std::vector<uint32_t>({0x3F800000u, 0x7FC00001u}));
  EXPECT_EQ(b, std::vector<uint32_t>({0x80000000u, 0x7F7FFFFFu}));
  // A short read: 4 bytes of an 8-byte frame.
  ASSERT_EQ(SeekAudioFile(f, -4, kSeekEnd), 0);
  // Only the last channel value of the file is left, and it lands in the first channel. b[0] held
  // 0x80000000 from the read before, so the 0 shows that the missing part is written as zero and
  // not left alone.
  EXPECT_EQ(ReadFloatSamples(2, 1, 0, staging.data(), f, fl), 4);
  EXPECT_EQ(a[0], 0x7F7FFFFFu);
  EXPECT_EQ(b[0], 0u);
  ASSERT_EQ(CloseAudioFile(f), 0);
}

// The decoder's float output: the patterns interleaved in the file's byte
// order, whatever they hold.
TEST(SamplePacking, FloatPatternsAreWrittenInTheFilesByteOrder) {
  // 0x00000001 is the smallest denormal, which arithmetic that flushes denormals would turn into
  // zero; the NaN has a low bit set that must survive too.
  const std::vector<uint32_t> a = {0x3F800000u, 0x7FC00001u}, b = {0x80000000u, 0x00000001u};
  const uint32_t* fl[2] = {a.data(), b.data()};
  std::vector<uint8_t> staging(64, 0xEE);
  EXPECT_EQ(WriteFloatSamples(fl, 2, 2, 0, staging.data(), nullptr), 0);  // no file: nothing written
  EXPECT_EQ(std::vector<uint8_t>(staging.begin(), staging.begin() + 16),
            std::vector<uint8_t>({0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0xC0, 0x7F, 0x01, 0x00,
                                  0x00, 0x00}));
  // The same patterns with msb 1: each group of 4 bytes is reversed, while the order of the
  // channels stays.
  EXPECT_EQ(WriteFloatSamples(fl, 2, 2, 1, staging.data(), nullptr), 0);
  EXPECT_EQ(std::vector<uint8_t>(staging.begin(), staging.begin() + 16),
            std::vector<uint8_t>({0x3F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x7F, 0xC0, 0x00, 0x01, 0x00, 0x00,
                                  0x00, 0x01}));
}

}  // namespace
