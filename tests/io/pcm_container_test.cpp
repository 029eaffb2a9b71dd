/*
 * Checks how PCM headers are turned into an AudioFormat, for WAVE, AIFF, Wave64, RF64 and raw
 * input. Files come from the builders in pcm_builder.h; most go through Analyse, while the
 * ParserReturnCodes tests call ParseWave or ParseAiff directly to see their separate error codes.
 * On success the header, the whole sample frames and the trailer must together account for the
 * file. Damaged headers must give -1, and cut or randomly altered files probe the same rules more
 * widely. The expected header sizes are sums of chunk sizes, so a change in a builder changes them
 * too.
 */
#include "io/pcm_container.h"

#include <gtest/gtest.h>

#include "pcm_builder.h"

namespace {

// --------------------------------------------------------------- WAVE

TEST(PcmWave, HeaderSizeCountsEveryChunkBeforeData) {
  // 16-byte fmt, 26-byte LIST, data: 12 + 24 + 34 + 8 = 78.
  const std::vector<uint8_t> audio = Pattern(400);
  const Analysis a = Analyse(SimpleWave(2, 16, audio, {Chunk("LIST", Pattern(26))}));
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.format.fileType, kFileWave);
  EXPECT_EQ(a.format.headerSize, 78);
  EXPECT_EQ(a.format.trailerSize, 0);
  // A frame is 2 channels of 2 bytes, so 400 bytes hold 100 frames.
  EXPECT_EQ(a.format.samples, 100);
  EXPECT_EQ(a.format.channels, 2u);
  EXPECT_EQ(a.format.resolution, 16);
  EXPECT_EQ(a.format.intResolution, 16);
  EXPECT_EQ(a.format.sampleRate, 44100);
  EXPECT_EQ(a.format.msbFirst, 0);
  EXPECT_EQ(a.format.floating, 0);
  EXPECT_FALSE(a.lsbCheck);
  // The analysis reads through the header but must leave the file at its start, whether it accepts
  // or refuses.
  EXPECT_EQ(a.positionAfter, 0);
}

TEST(PcmWave, LongFmtAndLeftoverDataAndTrailerChunk) {
  // An 18-byte fmt (cbSize), 401 data bytes with a block alignment of 4
  // (1 leftover byte, then the pad), and a trailing chunk.
  Bytes fmt;
  fmt.raw(FmtContent(1, 2, 48000, 16, 4)).le16(0);
  const std::vector<uint8_t> tail = Chunk("id3 ", Pattern(10));
  const Analysis a = Analyse(Wave({Chunk("fmt ", fmt.v), Chunk("data", Pattern(401)), tail}));
  ASSERT_EQ(a.result, 0);
  // The fmt chunk is 8 + 18 = 26 bytes, which puts the audio at 46.
  EXPECT_EQ(a.format.headerSize, 12 + 26 + 8);
  EXPECT_EQ(a.format.samples, 100);
  // 401 bytes are 100 frames and 1 byte over. That byte, the pad and the 18-byte chunk make a
  // trailer of 20, so nothing in the file is lost from the count.
  EXPECT_EQ(a.format.trailerSize, 1 + 1 + int64_t(tail.size()));
  EXPECT_EQ(a.format.sampleRate, 48000);
}

TEST(PcmWave, OddChunkPadIsSkipped) {
  const std::vector<uint8_t> audio = Pattern(40);
  // A 25-byte LIST with its zero pad: 12 + 24 + (8 + 25 + 1) + 8.
  Analysis a = Analyse(SimpleWave(1, 16, audio, {Chunk("LIST", Pattern(25))}));
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.format.headerSize, 78);
  EXPECT_EQ(a.format.samples, 20);
  // A writer that left the pad out: the data chunk follows at once.
  a = Analyse(SimpleWave(1, 16, audio, {Chunk("LIST", Pattern(25), false)}));
  ASSERT_EQ(a.result, 0);
  // 12 + 24 + 33 + 8 = 77. Skipping a pad without checking that it is there would land one byte
  // into the data id.
  EXPECT_EQ(a.format.headerSize, 77);
  EXPECT_EQ(a.format.samples, 20);
}

TEST(PcmWave, DepthsAndFloat) {
  // Resolution is the width a sample occupies and intResolution its significant bits. For integer
  // samples the low-bit check is asked for when the two differ, as with 20 bits in 24; float
  // always reports 32 and 24 without it.
  struct Case {
    std::vector<uint8_t> fmt;
    int resolution, intResolution, floating;
    bool lsb;
  } cases[] = {
      {FmtContent(1, 2, 44100, 20, 6), 24, 20, 0, true},  // 20-bit in 3 bytes
      {FmtContent(1, 1, 44100, 8, 1), 8, 8, 0, false},
      {FmtContent(1, 1, 44100, 4, 1), 8, 4, 0, true},
      {FmtContent(1, 2, 44100, 32, 8), 32, 32, 0, false},
      {FmtContent(3, 2, 44100, 32, 8), 32, 24, 1, false},  // IEEE float
      {ExtensibleFmt(2, 96000, 24, 24), 24, 24, 0, false},
      {ExtensibleFmt(2, 96000, 24, 20), 24, 20, 0, true},   // 20 valid bits in 24
      {ExtensibleFmt(2, 96000, 24, 0), 24, 24, 0, false},   // no valid-bit count
      {ExtensibleFmt(2, 96000, 24, 30), 24, 24, 0, false},  // more than the width: ignored
      {ExtensibleFmt(1, 96000, 32, 32, 3), 32, 24, 1, false},
  };
  for (const Case& c : cases) {
    // Bytes 12 and 13 of the fmt content hold the block alignment, low byte first. Using it to
    // size the audio gives 10 frames in each case.
    const uint16_t align = uint16_t(c.fmt[12] | (c.fmt[13] << 8));
    const Analysis a = Analyse(Wave({Chunk("fmt ", c.fmt), Chunk("data", Pattern(align * 10u))}));
    SCOPED_TRACE(testing::Message() << "bits " << c.fmt[14] << " tag " << c.fmt[0]);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.format.resolution, c.resolution);
    EXPECT_EQ(a.format.intResolution, c.intResolution);
    EXPECT_EQ(a.format.floating, c.floating);
    EXPECT_EQ(a.lsbCheck, c.lsb);
    EXPECT_EQ(a.format.samples, 10);
    // RIFF header, fmt header and content, data header: 44 bytes for a basic fmt and 68 for the
    // extensible one.
    EXPECT_EQ(a.format.headerSize, int64_t(12 + 8 + c.fmt.size() + 8));
  }
}

TEST(PcmWave, LsbCheckIsNeverCleared) {
  AudioFormat format;
  // Starts as true with a 16-bit file, which gives no reason to set it. The flag must come back
  // unchanged, because the analysis may raise it but not lower it.
  bool lsb = true;
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("a.wav"), SimpleWave(2, 16, Pattern(40))));
  AudioFile* f = nullptr;
  ASSERT_EQ(OpenAudioFileForReading(dir.File("a.wav").c_str(), &f), 0);
  EXPECT_EQ(AnalysePcm(f, false, RawFormat(), format, lsb), 0);
  EXPECT_TRUE(lsb);
  CloseAudioFile(f);
}

TEST(PcmWave, ParserReturnCodes) {
  // The parser's outputs are dropped here; what counts is the return value, which is the header
  // size on success and a negative code for the stage that failed.
  auto parse = [](const std::vector<uint8_t>& b) {
    return RunParser(b, [](AudioFile* f) {
      PcmFormatChunk fmt;
      int64_t samples = -1;
      return ParseWave(f, fmt, samples);
    });
  };
  std::vector<uint8_t> ok = SimpleWave(2, 16, Pattern(8));
  // 12 + 24 + 8, the smallest header the builder makes.
  EXPECT_EQ(parse(ok), 44);
  std::vector<uint8_t> b = ok;
  // Offset 0 breaks the RIFF id and gives -1; offset 8, further down, breaks the form type and
  // gives -2.
  b[0] = 'X';
  EXPECT_EQ(parse(b), -1);
  b = ok;
  b[8] = 'X';
  EXPECT_EQ(parse(b), -2);
  EXPECT_EQ(parse(Wave({Chunk("fmt ", FmtContent(2, 2, 44100, 16, 4)), Chunk("data", Pattern(8))})), -4);
  // The extensible tag alone is not enough: its SubFormat must also be an accepted code, and 2 is
  // refused just like a basic tag of 2.
  EXPECT_EQ(parse(Wave({Chunk("fmt ", ExtensibleFmt(2, 44100, 24, 24, 2)), Chunk("data", Pattern(6))})), -4);
  // Extensible tag with only the basic 16 bytes: not accepted.
  EXPECT_EQ(parse(Wave({Chunk("fmt ", FmtContent(0xFFFE, 2, 44100, 16, 4)), Chunk("data", Pattern(8))})), -4);
  // Data ahead of fmt gives the same code as no data chunk at all.
  EXPECT_EQ(parse(Wave({Chunk("data", Pattern(8)), Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4))})), -5);
  EXPECT_EQ(parse(Wave({Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4))})), -5);
}

// A format the packers could not read, or a broken chunk walk, is refused.
TEST(PcmWave, DamagedHeadersFailCleanly) {
  // 64 bytes are 16 whole 16-bit stereo frames, so in those rows the audio length gives no reason
  // for a refusal.
  const std::vector<uint8_t> audio = Pattern(64);
  auto withFmt = [&](const std::vector<uint8_t>& fmt) { return Wave({Chunk("fmt ", fmt), Chunk("data", audio)}); };
  Bytes zeroChunks;  // many empty chunks, then the end of the file
  zeroChunks.str("RIFF").le32(0).str("WAVE").raw(Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4)));
  // An empty chunk still has 8 header bytes, so the walk must move on by those and stop at the end
  // of the file instead of looping.
  for (int i = 0; i < 100; ++i) zeroChunks.str("junk").le32(0);
  const std::vector<std::vector<uint8_t>> bad = {
      withFmt(FmtContent(1, 2, 44100, 16, 0)),  // block alignment 0
      withFmt(FmtContent(1, 0, 44100, 16, 0)),  // no channels
      withFmt(FmtContent(1, 2, 44100, 16, 2)),  // alignment != channels x bytes
      withFmt(FmtContent(1, 2, 44100, 16, 8)),
      withFmt(FmtContent(1, 2, 44100, 0, 4)),   // 0 bits
      withFmt(FmtContent(1, 1, 44100, 40, 5)),  // over 32 bits
      withFmt(FmtContent(3, 2, 44100, 16, 4)),  // 16-bit float
      withFmt(FmtContent(3, 1, 44100, 64, 8)),  // double
      withFmt(Pattern(12)),                     // fmt shorter than 16 bytes
      Wave({Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4)), Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4)),
            Chunk("data", audio)}),  // two fmt chunks
      Bytes()
          .str("RIFF")
          .le32(100)
          .str("WAVE")
          .raw(Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4)))
          .str("LIST")
          .le32(0xFFFFFFF0u)
          .zeros(20)
          .v,  // chunk beyond the end
      Bytes().str("RIFF").le32(100).str("WAVE").str("fmt ").le32(1000).raw(FmtContent(1, 2, 44100, 16, 4)).v,
      zeroChunks.v,
      Bytes().str("RIFF").v,
      {},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    // The rows have no names, so a failure is traced to its index in the table.
    SCOPED_TRACE(i);
    const Analysis a = Analyse(bad[i]);
    // The separate parser codes all become -1 at this level.
    EXPECT_EQ(a.result, -1);
    EXPECT_EQ(a.positionAfter, 0);
  }
}

// --------------------------------------------------------------- AIFF

TEST(PcmAiff, StandardFileAndOddDepth) {
  Analysis a = Analyse(Aiff(2, 100, 16, 44100, Pattern(400)));
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.format.fileType, kFileAiff);
  EXPECT_EQ(a.format.msbFirst, 1);
  // 12 for FORM, 26 for COMM and 16 for the SSND header with its two fields.
  EXPECT_EQ(a.format.headerSize, 54);
  EXPECT_EQ(a.format.samples, 100);
  EXPECT_EQ(a.format.trailerSize, 0);
  EXPECT_EQ(a.format.sampleRate, 44100);
  EXPECT_EQ(a.format.resolution, 16);
  EXPECT_FALSE(a.lsbCheck);

  // 12-bit samples occupy 2 bytes, so 50 mono frames use 100 of the 107 bytes. The frame count in
  // COMM limits the audio and the remaining 7 become the trailer.
  a = Analyse(Aiff(1, 50, 12, 22050, Pattern(100 + 7)));  // 12-bit, 7 bytes more
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.format.resolution, 16);
  EXPECT_EQ(a.format.intResolution, 12);
  EXPECT_TRUE(a.lsbCheck);
  EXPECT_EQ(a.format.trailerSize, 7);
  EXPECT_EQ(a.format.sampleRate, 22050);

  // Chunks between COMM and SSND (one odd, padded), and a reserved SSND offset.
  a = Analyse(Aiff(2, 10, 24, 96000, Pattern(60), {AiffChunk("NAME", Pattern(5)), AiffChunk("ANNO", Pattern(4))}, 8));
  ASSERT_EQ(a.result, 0);
  // NAME takes 8 + 5 + 1 = 14 and ANNO 8 + 4 = 12. The 8 offset bytes come before the first
  // sample, so they belong to the header as well.
  EXPECT_EQ(a.format.headerSize, 54 + 14 + 12 + 8);
  EXPECT_EQ(a.format.samples, 10);
  EXPECT_EQ(a.format.resolution, 24);
}

TEST(PcmAiff, SampleRateFromExtended) {
  // The exponent 0x400E less 16383 is 15, so the top 16 mantissa bits are the integer part: 0xAC44
  // = 44100.
  const uint8_t spec44k[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(AiffSampleRate(spec44k), 44100);
  // The list runs from 1 to the largest int32_t, so both ends of the mantissa shift are covered.
  for (uint32_t rate : {1u, 8000u, 11025u, 48000u, 96000u, 192000u, 1000000u, 0x7FFFFFFFu}) {
    const std::vector<uint8_t> e = Extended(rate);
    EXPECT_EQ(AiffSampleRate(e.data()), int32_t(rate));
  }
  // Rounding half up: 1.5 Hz is 2.
  const uint8_t half[10] = {0x3F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(AiffSampleRate(half), 2);
  // Exponents far out of range shift everything away, without undefined shifts.
  const uint8_t far[10] = {0x40, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};  // shift 46
  EXPECT_EQ(AiffSampleRate(far), 0);
  const uint8_t edge[10] = {0x40, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0};  // shift 32: only the rounding bit
  // After a shift of 32 the top mantissa bit sits just below the units place, so it counts as one
  // half and rounds up to 1.
  EXPECT_EQ(AiffSampleRate(edge), 1);
}

TEST(PcmAiff, ParserReturnCodes) {
  auto parse = [](const std::vector<uint8_t>& b) {
    return RunParser(b, [](AudioFile* f) {
      int32_t rate;
      uint32_t ch;
      int bits;
      int64_t samples;
      return ParseAiff(f, rate, ch, bits, samples);
    });
  };
  const std::vector<uint8_t> ok = Aiff(2, 2, 16, 44100, Pattern(8));
  // Success again returns the offset of the first sample.
  EXPECT_EQ(parse(ok), 54);
  std::vector<uint8_t> b = ok;
  b[0] = 'X';
  EXPECT_EQ(parse(b), -1);
  b = ok;
  // Turns AIFF into AIFC. The form type is accepted, so the failure moves on to the 18-byte COMM.
  b[11] = 'C';  // AIFC, but its COMM lacks the compression type
  EXPECT_EQ(parse(b), -3);
  b = ok;
  b[10] = 'X';  // neither AIFF nor AIFC
  EXPECT_EQ(parse(b), -2);
  // COMM after another chunk (sox writes COMT first) is found; SSND before
  // any COMM is refused.
  Bytes notFirst;
  notFirst.str("FORM").be32(0).str("AIFF").raw(AiffChunk("COMT", Pattern(5)));
  // Copies all that follows the 12-byte FORM header, that is COMM and SSND, so the result differs
  // from ok by the COMT chunk of 8 + 5 + 1 = 14 bytes.
  notFirst.raw(std::vector<uint8_t>(ok.begin() + 12, ok.end()));
  EXPECT_EQ(parse(notFirst.v), 54 + 14);
  Bytes ssndFirst;
  // SSND starts at 12 + 26 = 38. The pieces from 38 on and from 12 to 38 are swapped, which leaves
  // both chunks intact but in the wrong order.
  ssndFirst.str("FORM").be32(0).str("AIFF").raw(std::vector<uint8_t>(ok.begin() + 38, ok.end()));
  ssndFirst.raw(std::vector<uint8_t>(ok.begin() + 12, ok.begin() + 38));
  EXPECT_EQ(parse(ssndFirst.v), -3);
  // COMM too short.
  b = ok;
  // Byte 19 is the low byte of the big-endian COMM size, which drops from 18 to 10, too few for
  // the fields up to the sample rate.
  b[19] = 10;
  EXPECT_EQ(parse(b), -3);
  // No SSND.
  EXPECT_EQ(parse(std::vector<uint8_t>(ok.begin(), ok.begin() + 38)), -5);
  // Two COMM chunks.
  Bytes twoComm;
  // The first 38 bytes end after COMM, and the copy from 12 brings a second COMM before SSND.
  twoComm.raw(std::vector<uint8_t>(ok.begin(), ok.begin() + 38)).raw(std::vector<uint8_t>(ok.begin() + 12, ok.end()));
  EXPECT_EQ(parse(twoComm.v), -3);
  Bytes noSsnd;
  // Here a further chunk follows COMM, so the walk passes over it and reaches the end without
  // finding SSND, unlike the cut right after COMM above.
  noSsnd.raw(std::vector<uint8_t>(ok.begin(), ok.begin() + 38)).raw(AiffChunk("ANNO", Pattern(6)));
  EXPECT_EQ(parse(noSsnd.v), -5);
}

TEST(PcmAiff, DamagedHeadersFailCleanly) {
  std::vector<uint8_t> offsetBeyond = Aiff(2, 2, 16, 44100, Pattern(8));
  // SSND begins at 38, with its id and size in 8 bytes, so 46 is the high byte of the big-endian
  // offset, which becomes 0xFF000000.
  offsetBeyond[46] = 0xFF;  // SSND offset far beyond the end
  // The frame count is held against the bytes present: 3 frames of 4 bytes do not fit in 8. With
  // 0xFFFFFFFF frames of 8 bytes the product no longer fits in 32 bits.
  const std::vector<std::vector<uint8_t>> bad = {
      Aiff(0, 2, 16, 44100, Pattern(8)),   // no channels
      Aiff(2, 2, 0, 44100, Pattern(8)),    // 0 bits
      Aiff(2, 2, 33, 44100, Pattern(40)),  // over 32 bits
      Aiff(2, 3, 16, 44100, Pattern(8)),   // more frames than bytes
      Aiff(2, 0xFFFFFFFFu, 32, 44100, Pattern(8)),
      Aiff(2, 2, 16, 44100, Pattern(8), {Bytes().str("ANNO").be32(0xFFFFFFFFu).v}),  // beyond the end
      offsetBeyond,
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Analyse(bad[i]).result, -1);
  }
}

// --------------------------------------------------------------- Wave64

TEST(PcmWave64, ChunksAlignToEightBytes) {
  // A chunk of size 30 (6 content bytes) is followed by the next GUID 32
  // bytes after its start.
  const std::vector<uint8_t> junk = W64Chunk("junk", Pattern(6));
  // 24 header bytes, 6 of content and 2 of fill. The size field says 30, so the parser has to
  // round up by itself.
  ASSERT_EQ(junk.size(), 32u);
  const std::vector<uint8_t> file =
      Wave64({W64Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4)), junk, W64Chunk("data", Pattern(400))});
  const Analysis a = Analyse(file);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.format.fileType, kFileWave64);
  // File header 40, fmt 24 + 16, junk 32 with its fill, and the data header 24, 136 in all.
  EXPECT_EQ(a.format.headerSize, 40 + 40 + 32 + 24);
  EXPECT_EQ(a.format.samples, 100);
  EXPECT_EQ(a.format.trailerSize, 0);

  // Extensible fmt, 20 valid bits in 24, and data with a leftover byte.
  const Analysis e =
      Analyse(Wave64({W64Chunk("fmt ", ExtensibleFmt(2, 48000, 24, 20)), W64Chunk("data", Pattern(61))}));
  ASSERT_EQ(e.result, 0);
  // A frame is 6 bytes, so 61 bytes give 10 frames and 1 byte over.
  EXPECT_EQ(e.format.samples, 10);
  EXPECT_EQ(e.format.intResolution, 20);
  EXPECT_TRUE(e.lsbCheck);
  EXPECT_EQ(e.format.trailerSize, 1 + 3);  // leftover byte and the 8-byte alignment
}

TEST(PcmWave64, DamagedHeadersFailCleanly) {
  const std::vector<uint8_t> fmt = W64Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4));
  // Places a junk chunk with a chosen size between fmt and data. Sizes below 24 would not even
  // cover the chunk's own header, and 0 would keep the walk in place. The two huge values are
  // negative when read as int64_t and could send it backwards.
  auto withSize = [&](uint64_t size) {
    return Wave64({fmt, Bytes().raw(W64Guid("junk")).le64(size).zeros(64).v, W64Chunk("data", Pattern(16))});
  };
  const std::vector<std::vector<uint8_t>> bad = {
      withSize(0),
      withSize(23),
      withSize(0xFFFFFFFFFFFFFFF0ull),
      withSize(0x8000000000000000ull),
      Wave64({W64Chunk("data", Pattern(16)), fmt}),                            // data before fmt
      Wave64({fmt, fmt, W64Chunk("data", Pattern(16))}),                       // two fmt
      Wave64({W64Chunk("fmt ", Pattern(12)), W64Chunk("data", Pattern(16))}),  // short fmt
      Wave64({W64Chunk("fmt ", FmtContent(1, 2, 44100, 16, 0)), W64Chunk("data", Pattern(16))}),
      Wave64({W64Chunk("fmt ", FmtContent(1, 2, 44100, 24, 4)), W64Chunk("data", Pattern(16))}),
      Wave64({fmt, Bytes().raw(W64Guid("data")).le64(1000).zeros(16).v}),  // data beyond the end
      Wave64({fmt}),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Analyse(bad[i]).result, -1);
  }
}

// --------------------------------------------------------------- RF64

TEST(PcmRf64, DataSizeFromDs64) {
  const std::vector<uint8_t> fmt = FmtContent(1, 2, 44100, 16, 4);
  Analysis a = Analyse(Rf64(fmt, Pattern(400), 100));
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.format.fileType, kFileRf64);
  // RF64 header 12, ds64 8 + 28, fmt 8 + 16 and the data header 8.
  EXPECT_EQ(a.format.headerSize, 12 + 36 + 24 + 8);
  EXPECT_EQ(a.format.samples, 100);
  EXPECT_EQ(a.format.trailerSize, 0);
  // A table of 2 entries and an odd chunk before data; sample count left 0.
  a = Analyse(Rf64(fmt, Pattern(400), 0, 2, {Chunk("bext", Pattern(11))}));
  ASSERT_EQ(a.result, 0);
  // The two table entries add 2 x 12 = 24, and the odd bext chunk takes 8 + 11 + 1 = 20.
  EXPECT_EQ(a.format.headerSize, 12 + 36 + 24 + 24 + 20 + 8);
  // The count comes from the 400 data bytes, so a sample count of 0 in ds64 does no harm.
  EXPECT_EQ(a.format.samples, 100);
  a = Analyse(Rf64(ExtensibleFmt(1, 44100, 32, 32, 3), Pattern(400), 100));
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.format.floating, 1);
  // Mono float frames are 4 bytes, so the same 400 bytes again hold 100.
  EXPECT_EQ(a.format.samples, 100);
}

TEST(PcmRf64, DamagedHeadersFailCleanly) {
  const std::vector<uint8_t> fmt = FmtContent(1, 2, 44100, 16, 4);
  std::vector<uint8_t> notMarked = Rf64(fmt, Pattern(16), 4);
  // Byte 4 begins the 32-bit size after the RF64 id, which then no longer reads as all ones.
  notMarked[4] = 0;
  std::vector<uint8_t> noDs64 = Rf64(fmt, Pattern(16), 4);
  // Spoils the id of the first chunk, so the file has no ds64 where one is required.
  noDs64[12] = 'x';
  std::vector<uint8_t> hugeTable = Rf64(fmt, Pattern(16), 4);
  // The length follows three 8-byte fields. 255 entries of 12 bytes would need 3060 bytes in a
  // chunk that holds 28.
  hugeTable[12 + 8 + 24] = 0xFF;  // table length low byte, larger than the chunk
  std::vector<uint8_t> hugeData = Rf64(fmt, Pattern(16), 4);
  // This is the top byte of the little-endian size, which becomes 2^62 + 16. The value is still
  // positive as an int64_t, so a test of the sign would not catch it; it has to be compared with
  // the file.
  hugeData[12 + 8 + 8 + 7] = 0x40;  // ds64 data size far beyond the file
  const std::vector<std::vector<uint8_t>> bad = {
      notMarked,
      noDs64,
      hugeTable,
      hugeData,
      Rf64(fmt, {}, 0),                                      // no samples at all
      Rf64(FmtContent(1, 2, 44100, 16, 0), Pattern(16), 4),  // block alignment 0
      Rf64(fmt, Pattern(16), 4, 0, {Chunk("fmt ", fmt)}),    // two fmt
      Rf64(fmt, Pattern(16), 4, 0, {Bytes().str("junk").le32(0xFFFFFFF0u).v}),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Analyse(bad[i]).result, -1);
  }
}

// --------------------------------------------------------------- raw

TEST(PcmRaw, SampleCountFromFileLength) {
  RawFormat raw;  // 16-bit stereo
  raw.headerSize = 100;
  raw.trailerSize = 4;
  Analysis a = Analyse(Pattern(1000), true, raw);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.format.fileType, kFileRaw);
  // 1000 - 100 - 4 = 896 bytes, at 4 per frame. Raw input has no header to read, so the count
  // follows from the file length.
  EXPECT_EQ(a.format.samples, 224);
  EXPECT_EQ(a.format.headerSize, 100);
  EXPECT_EQ(a.format.trailerSize, 4);
  EXPECT_EQ(a.positionAfter, 0);
  // Raw audio must divide evenly, in contrast to WAVE, where leftover bytes go to the trailer.
  raw.trailerSize = 6;  // 894 bytes: not whole frames
  EXPECT_EQ(Analyse(Pattern(1000), true, raw).result, -1);

  RawFormat r20;
  r20.channels = 3;
  r20.wordLength = 20;
  r20.msbFirst = 1;
  a = Analyse(Pattern(900), true, r20);
  ASSERT_EQ(a.result, 0);
  // 20-bit samples are stored in 3 bytes, so three channels make a 9-byte frame and 900 bytes hold
  // 100.
  EXPECT_EQ(a.format.samples, 100);
  EXPECT_EQ(a.format.resolution, 24);
  EXPECT_EQ(a.format.intResolution, 20);
  EXPECT_EQ(a.format.msbFirst, 1);
  EXPECT_TRUE(a.lsbCheck);

  RawFormat flt;
  flt.channels = 1;
  flt.sampleType = 1;  // word length left at 16: float is 4 bytes anyway
  a = Analyse(Pattern(400), true, flt);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.format.floating, 1);
  EXPECT_EQ(a.format.resolution, 32);
  EXPECT_EQ(a.format.intResolution, 24);
  EXPECT_EQ(a.format.samples, 100);
}

TEST(PcmRaw, ImpossibleSettingsAreRefused) {
  // Each row breaks one limit against a 1000-byte file. A header and trailer of 600 would each fit
  // alone but not together, and adding two INT64_MAX values would overflow, so the sizes cannot
  // simply be summed and compared.
  struct Case {
    uint32_t channels;
    int word;
    int64_t header, trailer;
  } cases[] = {{0, 16, 0, 0},    {65537, 8, 0, 0},  {2, 0, 0, 0},
               {2, 33, 0, 0},    {2, 16, -4, 0},    {2, 16, 0, -4},
               {2, 16, 1001, 0}, {2, 16, 600, 600}, {2, 16, INT64_MAX, INT64_MAX}};
  for (const Case& c : cases) {
    RawFormat raw;
    raw.channels = c.channels;
    raw.wordLength = c.word;
    raw.headerSize = c.header;
    raw.trailerSize = c.trailer;
    EXPECT_EQ(Analyse(Pattern(1000), true, raw).result, -1) << c.channels << " " << c.word << " " << c.header;
  }
  RawFormat many;
  many.channels = 65536;
  many.wordLength = 8;
  // 65536 channels is the largest accepted count, one below the refused row above. At one byte
  // each, two frames fill the 131072 bytes.
  EXPECT_EQ(Analyse(Pattern(65536 * 2), true, many).format.samples, 2);
}

// --------------------------------------------------------------- all

TEST(PcmContainers, EveryTruncationIsRefusedButAStreamedWave) {
  // Each file announces all its audio; any shorter prefix must be refused,
  // except a WAVE cut inside its audio, which is taken as a streamed file:
  // its whole sample frames, the partial last one as trailer.
  const std::vector<std::vector<uint8_t>> files = {
      Aiff(2, 10, 16, 44100, Pattern(40)),
      Wave64({W64Chunk("fmt ", ExtensibleFmt(2, 44100, 16, 16)), W64Chunk("data", Pattern(40))}),
      Rf64(FmtContent(1, 2, 44100, 16, 4), Pattern(40), 10),
  };
  for (size_t k = 0; k < files.size(); ++k) {
    // Confirms that the uncut file is accepted, otherwise the refusals below would prove nothing.
    ASSERT_EQ(Analyse(files[k]).result, 0) << k;
    // Tries each shorter length, starting with the empty file. None of these files has bytes after
    // its audio, so any cut removes something the header announces.
    for (size_t n = 0; n < files[k].size(); ++n) {
      const std::vector<uint8_t> cut(files[k].begin(), files[k].begin() + n);
      ASSERT_EQ(Analyse(cut).result, -1) << "file " << k << " cut at " << n;
    }
  }
  const std::vector<uint8_t> wave = SimpleWave(2, 16, Pattern(40), {Chunk("LIST", Pattern(9))});
  // No chunk follows the audio here, so it is the last 40 bytes and starts at 12 + 24 + 18 + 8 =
  // 62.
  const size_t audioStart = wave.size() - 40;
  for (size_t n = 0; n < wave.size(); ++n) {
    const Analysis a = Analyse(std::vector<uint8_t>(wave.begin(), wave.begin() + n));
    if (n < audioStart) {
      ASSERT_EQ(a.result, -1) << "cut at " << n;
      continue;
    }
    ASSERT_EQ(a.result, 0) << "cut at " << n;
    EXPECT_EQ(a.format.headerSize, int64_t(audioStart));
    // A cut right at the start of the audio is accepted with 0 frames. With 7 audio bytes left
    // there is 1 frame and a trailer of 3.
    EXPECT_EQ(a.format.samples, int64_t(n - audioStart) / 4);
    EXPECT_EQ(a.format.trailerSize, int64_t(n - audioStart) % 4);
  }
}

TEST(PcmContainers, RandomDamageNeverBreaksTheAnalysis) {
  // Flip bytes in the headers; whatever is accepted must add up to the file.
  const std::vector<std::vector<uint8_t>> files = {
      SimpleWave(2, 16, Pattern(64), {Chunk("LIST", Pattern(9))}, {Chunk("tail", Pattern(5))}),
      Aiff(2, 16, 16, 44100, Pattern(64), {AiffChunk("ANNO", Pattern(3))}),
      Wave64({W64Chunk("fmt ", ExtensibleFmt(2, 44100, 16, 16)), W64Chunk("data", Pattern(64))}),
      Rf64(ExtensibleFmt(2, 44100, 16, 16), Pattern(64), 16, 1),
  };
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed start value, so each run repeats the same damage.
  // The comma updates the seed first and returns it without its low 8 bits, which repeat in short
  // cycles.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  int accepted = 0;
  for (const auto& file : files) {
    for (int trial = 0; trial < 150; ++trial) {
      std::vector<uint8_t> b = file;
      const int flips = 1 + int(next() % 3);
      // The last 64 bytes are left out, which keeps most changes in the headers. In the WAVE file
      // they include the 14-byte tail chunk, so there the first 14 audio bytes can change too. A
      // new value may equal the old one.
      for (int k = 0; k < flips; ++k) b[next() % (b.size() - 64)] = uint8_t(next());
      const Analysis a = Analyse(b);
      ASSERT_TRUE(a.result == 0 || a.result == -1);
      EXPECT_EQ(a.positionAfter, 0);
      if (a.result != 0) continue;
      ++accepted;
      // Resolution is the stored width, a multiple of 8, so this is the number of bytes per
      // sample.
      const int64_t w = a.format.resolution / 8;
      EXPECT_GE(a.format.headerSize, 0);
      EXPECT_GE(a.format.trailerSize, 0);
      // Damage may change how the file is divided, but header, audio and trailer must still add up
      // to its exact length.
      EXPECT_EQ(a.format.headerSize + a.format.samples * w * a.format.channels + a.format.trailerSize,
                int64_t(b.size()));
    }
  }
  // Without at least one accepted file the sums above would never have been checked.
  EXPECT_GT(accepted, 0);  // harmless flips (rates, names) still parse
}

// --------------------------------------------------------------- signatures

TEST(PcmSignature, FormIdentifiersAnnounceTheContainer) {
  const std::vector<uint8_t> audio(64, 1);
  const std::vector<uint8_t> fmt = FmtContent(1, 2, 44100, 16, 4);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int container;
  } cases[] = {
      {"wave", SimpleWave(2, 16, audio), kFileWave},
      {"aiff", Aiff(2, 16, 16, 44100, audio), kFileAiff},
      {"wave64", Wave64({W64Chunk("fmt ", fmt), W64Chunk("data", audio)}), kFileWave64},
      {"rf64", Rf64(fmt, audio, 16), kFileRf64},
      {"riff of another form", Bytes().str("RIFF").le32(4).str("AVI ").v, -1},
      {"aiff-c", Bytes().str("FORM").be32(4).str("AIFC").v, kFileAiff},
      {"form of another type", Bytes().str("FORM").be32(4).str("8SVX").v, -1},
      {"text", Bytes().str("hello, world, this is not audio at all").v, -1},
  };
  for (const auto& c : cases) {
    // Works on bytes in memory and reads no further than the identifiers: the AIFC row has no
    // chunks at all and still counts as AIFF. RIFF or FORM with another form type gives -1.
    EXPECT_EQ(AnnouncedContainer(c.bytes.data(), c.bytes.size()), c.container) << c.what;
    // Too few bytes to tell announce nothing.
    EXPECT_EQ(AnnouncedContainer(c.bytes.data(), 11), -1) << c.what;
  }
}

}  // namespace
