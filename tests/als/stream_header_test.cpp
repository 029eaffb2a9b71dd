/*
 * Pins the derived numbers and the byte layout of the stream header. Table-driven cases check the
 * small functions for table sizes, switching codes, minimum frame sizes and frame counts. A header
 * with its fields set is packed, partly parsed back and partly read as raw bytes. The tests share
 * no state, and EveryFieldSet is the one helper, building the header for the round trip.
 */
#include "als/stream_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "als/header_constants.h"

namespace {

TEST(StreamHeader, ChannelTableWidthAndBytes) {
  // One channel still takes one index bit. The table is channels x bits rounded up to whole bytes:
  // 5 x 3 = 15 bits give 2 bytes, and 9 x 4 = 36 bits give 5.
  struct Case {
    uint32_t channels;
    int bits;
    size_t bytes;
  } cases[] = {
      {1, 1, 1}, {2, 1, 1}, {3, 2, 1}, {4, 2, 1},  // four channels: one byte, not two
      {5, 3, 2}, {8, 3, 3}, {9, 4, 5}, {65536, 16, 131072},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChannelIndexBits(c.channels), c.bits) << c.channels;
    EXPECT_EQ(ChannelTableBytes(c.channels), c.bytes) << c.channels;
  }
}

// The two mappings are not inverses: levels 1, 2 and 3 share code 1, and code 1 reads back as
// level 3, so a stream of level 1 parses as level 3.
TEST(StreamHeader, BlockSwitchingCodes) {
  const int codes[6] = {0, 1, 1, 1, 2, 3};
  for (int level = 0; level <= 5; ++level) EXPECT_EQ(BlockSwitchingCode(level), codes[level]);
  const int levels[4] = {0, 3, 4, 5};
  for (int code = 0; code < 4; ++code) EXPECT_EQ(BlockSwitchingLevel(code), levels[code]);
}

// The lower bound a stream's length is checked against: it must never exceed
// what the smallest real frame takes, or valid streams would be refused.
TEST(StreamHeader, MinimumFrameBytes) {
  // Expected bytes are one per channel plus the bs_info fields, which take 1, 2 or 4 bytes at
  // levels 3, 4 and 5. The RLS-LMS row adds none, despite level 5. Rows without a last value keep
  // floating false.
  struct Case {
    uint32_t channels;
    int bsLevel;
    bool joint, mc, rls;
    int64_t bytes;
    bool floating = false;
  } cases[] = {
      {1, 0, false, false, false, 1},      // one zero block
      {2, 0, true, false, false, 2},
      {2, 3, true, false, false, 3},       // one bs_info byte for the joint pair
      {2, 3, false, false, false, 4},      // one each
      {5, 5, true, false, false, 5 + 12},  // two pairs and a single, 4 bytes each
      {3, 4, false, false, false, 3 + 6},
      {6, 5, true, true, false, 6 + 4 + 1},  // multi-channel: one bs_info and js_switch
      {6, 5, false, true, false, 6 + 4},
      {4, 5, true, false, true, 4},
      {1, 0, false, false, false, 1 + 5, true},  // and a float section's length and first byte
      {2, 3, true, false, false, 3 + 5, true},
  };
  for (const Case& c : cases) {
    StreamHeader h;
    h.channels = c.channels;
    h.bsLevel = c.bsLevel;
    h.jointStereo = c.joint;
    h.mcCoding = c.mc;
    h.rlsLms = c.rls;
    h.floating = c.floating;
    EXPECT_EQ(MinimumFrameBytes(h), c.bytes) << c.channels << " " << c.bsLevel << " " << c.joint << " " << c.floating;
  }
}

StreamHeader EveryFieldSet() {
  StreamHeader h;
  h.sampFreq = 96000;
  h.samples = 123456789;
  h.channels = 6;
  h.fileType = 2;
  h.resolution = 24;
  h.floating = true;
  h.msbFirst = true;
  h.frameLength = 65536;
  h.randomAccess = 255;
  h.raFlag = 2;
  h.adaptOrder = true;
  h.coefTable = 3;
  h.ltp = true;
  h.maxOrder = 1023;
  h.bsLevel = 5;
  h.bgmc = true;
  h.sbPart = true;
  h.jointStereo = true;
  h.mcCoding = true;
  h.chanConfig = true;
  h.chanConfigInfo = 0xBEEF;
  h.chanSort = true;
  // A permutation of 0 to 5 that moves most channels, so a table read in the wrong order or width
  // shows up.
  h.chanPos = {5, 0, 4, 1, 3, 2};
  h.crcEnabled = true;
  h.rlsLms = true;
  h.auxData = true;
  // Four different bytes, so the byte checks below can tell the most significant from the least.
  h.headerSize = 0x01020304;
  h.trailerSize = 0xFFFFFFFF;
  return h;
}

// Every field survives packing and parsing, so no two fields share bits.
TEST(StreamHeader, PackAndParseAgree) {
  const StreamHeader h = EveryFieldSet();
  // The 4 spare bytes make the returned count differ from the buffer size, so returning the
  // capacity would fail.
  std::vector<uint8_t> buf(PackedHeaderBytes(h) + 4, 0xAA);
  const size_t n = PackStreamHeader(h, buf.data(), buf.size());
  ASSERT_EQ(n, 22u + 2 + 3 + 8);  // 6 channels x 3 bits = 18 bits: 3 bytes

  StreamHeader r;
  ASSERT_TRUE(UnpackFixedHeader(buf.data(), r));
  EXPECT_EQ(r.sampFreq, h.sampFreq);
  EXPECT_EQ(r.samples, h.samples);
  EXPECT_EQ(r.channels, h.channels);
  EXPECT_EQ(r.fileType, h.fileType);
  EXPECT_EQ(r.resolution, h.resolution);
  EXPECT_EQ(r.floating, h.floating);
  EXPECT_EQ(r.msbFirst, h.msbFirst);
  EXPECT_EQ(r.frameLength, h.frameLength);
  EXPECT_EQ(r.randomAccess, h.randomAccess);
  EXPECT_EQ(r.raFlag, h.raFlag);
  EXPECT_EQ(r.adaptOrder, h.adaptOrder);
  EXPECT_EQ(r.coefTable, h.coefTable);
  EXPECT_EQ(r.ltp, h.ltp);
  EXPECT_EQ(r.maxOrder, h.maxOrder);
  EXPECT_EQ(r.bsLevel, h.bsLevel);
  EXPECT_EQ(r.bgmc, h.bgmc);
  EXPECT_EQ(r.sbPart, h.sbPart);
  EXPECT_EQ(r.jointStereo, h.jointStereo);
  EXPECT_EQ(r.mcCoding, h.mcCoding);
  EXPECT_EQ(r.chanConfig, h.chanConfig);
  EXPECT_EQ(r.chanSort, h.chanSort);
  EXPECT_EQ(r.crcEnabled, h.crcEnabled);
  EXPECT_EQ(r.rlsLms, h.rlsLms);
  EXPECT_EQ(r.auxData, h.auxData);
  // The fixed part ends at byte 22. chanConfigInfo follows at 22 and 23, the table at 24 to 26,
  // headerSize at 27 to 30 and trailerSize from 31, high byte first.
  EXPECT_EQ(buf[22], 0xBE);
  EXPECT_EQ(buf[23], 0xEF);
  // No channel count is passed, so r must already hold the one from UnpackFixedHeader.
  UnpackChannelTable(buf.data() + 24, 3, r);
  EXPECT_EQ(r.chanPos, h.chanPos);
  EXPECT_EQ(buf[27], 0x01);
  EXPECT_EQ(buf[30], 0x04);
  EXPECT_EQ(buf[31], 0xFF);

  // Single flags land in the bits the format gives them.
  StreamHeader one;
  // The order straddles two bytes: 0x2FF puts 0x02 in byte 18 and 0xFF in byte 19. The buffer
  // still holds the full header, so cleared bits must really be written as zero.
  one.maxOrder = 0x2FF;
  one.sbPart = false;
  PackStreamHeader(one, buf.data(), buf.size());
  EXPECT_EQ(buf[18], 0x02);
  EXPECT_EQ(buf[19], 0xFF);
  EXPECT_EQ(buf[20], 0x00);
}

TEST(StreamHeader, WrongIdIsRefused) {
  StreamHeader h;
  std::vector<uint8_t> buf(64);
  PackStreamHeader(h, buf.data(), buf.size());
  // Changes the last of the four id bytes, so a comparison of fewer bytes would let it pass.
  buf[3] = 1;
  EXPECT_FALSE(UnpackFixedHeader(buf.data(), h));
}

// Counts round up, a full last frame is 2048 and not 0, a distance of 0 means no units, and one
// unit past the maximum gives -1.
TEST(StreamHeader, DerivedCounts) {
  EXPECT_EQ(FrameCount(0, 2048), 0);
  EXPECT_EQ(FrameCount(2048, 2048), 1);
  EXPECT_EQ(FrameCount(2049, 2048), 2);
  EXPECT_EQ(LastFrameLength(2049, 2048), 1);
  EXPECT_EQ(LastFrameLength(4096, 2048), 2048);
  EXPECT_EQ(RandomAccessUnitCount(20, 0), 0);
  EXPECT_EQ(RandomAccessUnitCount(20, 10), 2);
  EXPECT_EQ(RandomAccessUnitCount(21, 10), 3);
  EXPECT_EQ(RandomAccessUnitCount(kMaxRandomAccessUnits, 1), kMaxRandomAccessUnits);
  EXPECT_EQ(RandomAccessUnitCount(kMaxRandomAccessUnits + 1, 1), -1);
}

}  // namespace
