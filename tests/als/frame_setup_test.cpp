// The header-to-frame translation that the header writer, the header reader
// and the frame tests share.
#include "als/frame_setup.h"

#include <gtest/gtest.h>

namespace {

// Gives the coding fields values through a header and checks that each arrives in the frame
// configuration, so a field dropped from the translation shows up here.
TEST(FrameSetup, EveryCodingFieldComesFromTheHeader) {
  StreamHeader h;
  h.sampFreq = 96000;
  h.channels = 6;
  h.resolution = 24;
  h.frameLength = 8192;
  h.maxOrder = 300;
  h.adaptOrder = true;
  h.bgmc = true;
  h.sbPart = false;
  h.jointStereo = true;
  h.bsLevel = 4;
  h.coefTable = 2;
  h.mcCoding = true;
  h.rlsLms = true;
  // 100000 samples fill more than one frame of 8192, so the buffer length checked below stays at
  // the full frame length.
  const FrameConfig cfg = FrameConfigFromHeader(h, 100000);
  EXPECT_EQ(cfg.channels, 6);
  EXPECT_EQ(cfg.frameLength, 8192);
  EXPECT_EQ(cfg.bufferLength, 8192);
  EXPECT_EQ(cfg.resolution, 24);
  // Integer input codes all its bits, so this equals the resolution; float input differs, as the
  // next test shows.
  EXPECT_EQ(cfg.intResolution, 24);
  EXPECT_EQ(cfg.sampleRate, 96000);
  EXPECT_EQ(cfg.maxOrder, 300);
  EXPECT_TRUE(cfg.adaptiveOrder);
  EXPECT_TRUE(cfg.bgmc);
  EXPECT_FALSE(cfg.sbPart);
  EXPECT_TRUE(cfg.jointStereo);
  EXPECT_EQ(cfg.bsLevel, 4);
  EXPECT_EQ(cfg.coefTable, 2);
  EXPECT_TRUE(cfg.mcCoding);
  EXPECT_TRUE(cfg.rlsLms);
}

TEST(FrameSetup, DerivedFields) {
  const struct {
    uint32_t channels;
    bool joint, floating;
    int resolution;
    uint32_t frameLength;
    // Passed beside the header, not through its samples field, which may hold only the marker for
    // a count kept outside.
    int64_t samples;
    bool wantJoint;
    // wantBuffer is the smaller of frame length and sample count, but at least 1: 4096 with 100
    // samples gives 100, with 0 gives 1.
    int wantInt, wantBuffer;
    const char* what;
  } cases[] = {
      {1, true, false, 16, 2048, 5000, false, 16, 2048, "one channel has no joint stereo"},
      {2, true, false, 16, 2048, 5000, true, 16, 2048, "a pair"},
      {2, false, true, 32, 2048, 5000, false, 24, 2048, "float: 24-bit integer parts"},
      {2, true, false, 8, 4096, 100, true, 8, 100, "a stream shorter than a frame"},
      {2, true, false, 16, 4096, 0, true, 16, 1, "an empty stream"},
  };
  for (const auto& c : cases) {
    // A fresh header for each row, so no flag carries over from the row before.
    StreamHeader h;
    h.channels = c.channels;
    h.jointStereo = c.joint;
    h.floating = c.floating;
    h.resolution = c.resolution;
    h.frameLength = c.frameLength;
    const FrameConfig cfg = FrameConfigFromHeader(h, c.samples);
    EXPECT_EQ(cfg.jointStereo, c.wantJoint) << c.what;
    EXPECT_EQ(cfg.intResolution, c.wantInt) << c.what;
    EXPECT_EQ(cfg.floating, c.floating) << c.what;
    EXPECT_EQ(cfg.bufferLength, c.wantBuffer) << c.what;
  }
}

}  // namespace
