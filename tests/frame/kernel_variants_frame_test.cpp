// Whole frames under every kernel variant: the coded bytes must be those of
// the portable kernels, in the configurations that reach every kernel
// (adaptive order up to 1023 through the FFT, BGMC, block switching, LSB
// shifts, long fixed orders, random access).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "als/frame_setup.h"
#include "frame/frame_encoder.h"
#include "frame/frame_job.h"
#include "isa_variants.h"

namespace {

using isa_test::IsaScope;
using isa_test::Variant;

struct Stream {
  const char* what;
  int channels, frameLength, level, order;
  bool adaptive, bgmc, lsb;
  int raDistance;
  int32_t rate;
};

const Stream kStreams[] = {
    {"like -7", 2, 8192, 5, 1023, true, true, true, 0, 44100},
    {"-7 at 96 kHz", 2, 8192, 5, 1023, true, true, false, 2, 96000},
    {"fixed order 300, Rice", 3, 4096, 2, 300, false, false, false, 1, 48000},
    {"order 20, g3", 2, 2048, 3, 20, true, false, true, 0, 44100},
};

// Codes the stream's frames of a music-like signal with the kernels limited
// to `mask`; returns the frames' bytes one after the other.
std::vector<uint8_t> Code(const Stream& t, unsigned mask) {
  IsaScope scope(mask);
  constexpr int64_t kSamples = 20000;
  StreamHeader h;
  h.sampFreq = static_cast<uint32_t>(t.rate);
  h.channels = static_cast<uint32_t>(t.channels);
  h.resolution = 24;
  h.frameLength = static_cast<uint32_t>(t.frameLength);
  h.randomAccess = static_cast<uint8_t>(t.raDistance);
  h.maxOrder = static_cast<uint16_t>(t.order);
  h.adaptOrder = t.adaptive;
  h.bgmc = t.bgmc;
  h.jointStereo = true;
  h.bsLevel = t.level;
  const FrameConfig cfg = FrameConfigFromHeader(h, kSamples);
  EncoderOptions options;
  options.lsbCheck = t.lsb;
  FrameEncoder coder;
  FrameJob job;
  SampleHistory history;
  EXPECT_TRUE(coder.Init(cfg, options) && job.Allocate(cfg) && history.Allocate(cfg));
  std::mt19937 rng(21);
  std::normal_distribution<double> noise(0.0, 30.0);
  std::vector<uint8_t> out;
  for (int64_t f = 0; f * t.frameLength < kSamples; ++f) {
    job.index = f;
    job.n = static_cast<int>(std::min<int64_t>(t.frameLength, kSamples - f * t.frameLength));
    job.raFrame = t.raDistance && f % t.raDistance == 0;
    history.CopyTo(job);
    for (int c = 0; c < t.channels; ++c)
      for (int i = 0; i < job.n; ++i) {
        const double k = static_cast<double>(f * t.frameLength + i);
        const double v = 1.5e6 * std::sin(k * 0.013 * (c + 1)) + 5e5 * std::sin(k * 0.171) + noise(rng);
        job.Channel(c)[i] = static_cast<int32_t>(v) * (t.lsb ? 4 : 1);
      }
    history.TakeFrom(job);
    EXPECT_EQ(coder.Code(job), 0);
    out.insert(out.end(), job.bytes.begin(), job.bytes.end());
  }
  return out;
}

class FrameVariant : public ::testing::TestWithParam<Variant> {};

TEST_P(FrameVariant, CodesTheBytesOfThePortableKernels) {
  ORVANE_REQUIRE_VARIANT(GetParam());
  for (const Stream& t : kStreams) EXPECT_EQ(Code(t, GetParam().mask), Code(t, 0)) << t.what;
}

INSTANTIATE_TEST_SUITE_P(Variants, FrameVariant, ::testing::ValuesIn(isa_test::kVariants), isa_test::VariantName);

}  // namespace
