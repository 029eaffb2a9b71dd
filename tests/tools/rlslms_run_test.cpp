#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rlslms_signals.h"
#include "tools/rlslms_run.h"
#include "tools/rlslms_tables.h"

namespace {

using rlslms_test::Noise;
using rlslms_test::Sine;
using Kind = RlsLmsBlockKind;
using Block = std::vector<uint8_t>;

// A stand-in for the block writer and parser: the block kind (2 bits), the
// constant (32 bits) or every residual (32 bits each), then the RLS-LMS fields.
Block WriteBlock(Kind kind, int32_t value, const int32_t* residual, int n, RlsLmsFieldValues f,
                 const RlsLmsParams& params) {
  Block b(static_cast<size_t>(n) * 4 + 64, 0);
  BitWriter w;
  InitBits(b.data(), b.size(), 1, w);
  PutBits(static_cast<uint32_t>(kind), 2, w);
  if (kind == Kind::kConstant) PutBits(static_cast<uint32_t>(value), 32, w);
  if (kind == Kind::kNormal)
    for (int i = 0; i < n; ++i) PutBits(static_cast<uint32_t>(residual[i]), 32, w);
  WriteRlsLmsFields(f.jointBit, f.extensionFlags, params, w);
  b.resize(FinishBits(w));
  return b;
}

Kind ParseBlock(const Block& b, int32_t* out, int n, RlsLmsDecoderRun& run, RlsLmsBlockFields* fields) {
  BitReader r;
  InitBits(b.data(), b.size(), r);
  const Kind kind = static_cast<Kind>(GetBits(2, r));
  const int32_t value = kind == Kind::kConstant ? static_cast<int32_t>(GetBits(32, r)) : 0;
  for (int i = 0; i < n; ++i) out[i] = kind == Kind::kNormal ? static_cast<int32_t>(GetBits(32, r)) : value;
  *fields = run.ReadBlockFields(r);
  return kind;
}

struct RunCase {
  const char* name;
  int channels;
  bool jointStereo;
  int raDistance;      // 0 = off
  int mode;
  int fallbackFrame;   // -1 = none: the first unit of this frame falls back
  bool identical;      // channel 1 = channel 0
};

struct Coded {
  std::vector<std::vector<Block>> frames;
  std::vector<std::string> extensions;  // per frame, the extension flags of each block ("7.0.")
};

Coded Encode(const RunCase& c, const std::vector<std::vector<std::vector<int32_t>>>& pcm) {
  Coded out;
  RlsLmsEncoderRun run(c.channels, c.mode, 0, 16);
  for (size_t f = 0; f < pcm.size(); ++f) {
    const auto& x = pcm[f];
    const int n = static_cast<int>(x[0].size());
    run.BeginFrame(c.raDistance && f % c.raDistance == 0);
    std::vector<Block> frame;
    std::string ext;
    for (int ch = 0, unit = 0; ch < c.channels; ++unit) {
      const bool pair = c.jointStereo && ch + 1 < c.channels;
      std::vector<Block> blocks;
      for (int attempt = 0; attempt < 2; ++attempt) {
        blocks.clear();
        std::vector<int32_t> ra(n), rb(n);
        if (pair) {
          const RlsLmsPairBlocks p = run.EncodePair(ch, x[ch].data(), x[ch + 1].data(), ra.data(), rb.data(), n);
          const auto u = run.UnitFields();
          blocks.push_back(WriteBlock(p.a.kind, p.a.constValue, ra.data(), n, u.first, run.Params()));
          blocks.push_back(WriteBlock(p.b.kind, p.b.constValue, rb.data(), n, u.second, run.Params()));
        } else {
          const RlsLmsBlock b = run.EncodeChannel(ch, x[ch].data(), ra.data(), n);
          blocks.push_back(WriteBlock(b.kind, b.constValue, ra.data(), n, run.UnitFields().first, run.Params()));
        }
        // Stands in for "a block is larger than the raw samples".
        if (!(attempt == 0 && static_cast<int>(f) == c.fallbackFrame && unit == 0 && run.Fallback())) break;
      }
      const auto u = run.UnitFields();
      ext += std::to_string(u.first.extensionFlags) + ".";
      if (pair) ext += std::to_string(u.second.extensionFlags) + ".";
      run.UnitWritten();
      for (auto& b : blocks) frame.push_back(std::move(b));
      ch += pair ? 2 : 1;
    }
    out.frames.push_back(std::move(frame));
    out.extensions.push_back(ext);
  }
  return out;
}

std::vector<std::vector<std::vector<int32_t>>> Decode(const RunCase& c, const Coded& coded,
                                                      const std::vector<int>& lengths) {
  std::vector<std::vector<std::vector<int32_t>>> pcm;
  RlsLmsDecoderRun run(c.channels);
  for (size_t f = 0; f < coded.frames.size(); ++f) {
    const int n = lengths[f];
    std::vector<std::vector<int32_t>> y(c.channels, std::vector<int32_t>(n));
    run.BeginFrame(c.raDistance && f % c.raDistance == 0);
    size_t next = 0;
    RlsLmsBlockFields fields;
    for (int ch = 0; ch < c.channels;) {
      const bool pair = c.jointStereo && ch + 1 < c.channels;
      const Kind ka = ParseBlock(coded.frames[f][next++], y[ch].data(), n, run, &fields);
      if (pair) {
        const Kind kb = ParseBlock(coded.frames[f][next++], y[ch + 1].data(), n, run, &fields);
        run.DecodePair(ch, y[ch].data(), y[ch + 1].data(), n, ka, kb);
      } else {
        run.DecodeChannel(ch, y[ch].data(), n, ka);
      }
      ch += pair ? 2 : 1;
    }
    run.EndFrame();
    pcm.push_back(std::move(y));
  }
  return pcm;
}

// Whole runs of frames through both sides: every frame comes back. The
// extension flags show when the set is sent: the first frame, random-access
// frames, a unit coded again after a fallback and the unit after it, and the
// frame after a fallback.
TEST(RlsLmsRun, FramesRoundTrip) {
  const struct {
    RunCase c;
    std::vector<std::string> extensions;
  } cases[] = {
      {{"mono, -r off", 1, false, 0, 1, -1, false}, {"7.", "0.", "0.", "0."}},
      {{"stereo identical", 2, true, 0, 2, -1, true}, {"7.0.", "0.0.", "0.0.", "0.0."}},
      {{"stereo, random access", 2, true, 2, 3, -1, false}, {"7.0.", "0.0.", "7.0.", "0.0."}},
      {{"stereo independent coding", 2, false, 0, 4, -1, false}, {"7.0.", "0.0.", "0.0.", "0.0."}},
      {{"3 channels, mode 7", 3, true, 3, 7, -1, false}, {"7.0.0.", "0.0.0.", "0.0.0.", "7.0.0."}},
      {{"3 channels, fallback", 3, true, 0, 2, 1, false}, {"7.0.0.", "7.7.7.", "7.0.0.", "0.0.0."}},
      {{"mono, fallback", 1, false, 0, 3, 2, false}, {"7.", "0.", "7.", "7."}},
  };
  std::mt19937 rng(1);
  const std::vector<int> lengths = {512, 512, 512, 300};
  for (const auto& t : cases) {
    const RunCase& c = t.c;
    std::vector<std::vector<std::vector<int32_t>>> pcm;
    for (int n : lengths) {
      std::vector<std::vector<int32_t>> frame;
      for (int ch = 0; ch < c.channels; ++ch)
        frame.push_back(c.identical && ch == 1 ? frame[0] : ch % 2 ? Noise(rng, n, 16) : Sine(rng, n, 16, ch));
      pcm.push_back(frame);
    }
    const Coded coded = Encode(c, pcm);
    EXPECT_EQ(coded.extensions, t.extensions) << c.name;
    EXPECT_EQ(Decode(c, coded, lengths), pcm) << c.name;
  }
}

// Received extension flags hold until the frame ends: a frame whose first
// block sends the set resets every unit of the frame, not only the first.
TEST(RlsLmsRun, ReceivedFlagsHoldForTheFrame) {
  RlsLmsDecoderRun run(2);
  std::vector<uint8_t> buf(32, 0);
  BitWriter w;
  InitBits(buf.data(), buf.size(), 1, w);
  WriteRlsLmsFields(0, 7, RlsLmsLoadParams(1, 0), w);
  WriteRlsLmsFields(0, 0, RlsLmsLoadParams(1, 0), w);
  BitReader r;
  InitBits(buf.data(), buf.size(), r);
  run.BeginFrame(false);
  EXPECT_FALSE(run.UnitResets());
  run.ReadBlockFields(r);
  EXPECT_TRUE(run.UnitResets());
  EXPECT_EQ(run.Params(), RlsLmsLoadParams(1, 0));
  run.ReadBlockFields(r);  // the next unit's block, without extension
  EXPECT_TRUE(run.UnitResets());
  run.EndFrame();
  run.BeginFrame(false);
  EXPECT_FALSE(run.UnitResets());
  run.BeginFrame(true);
  EXPECT_TRUE(run.UnitResets());
}

// Of the two joint bits of a pair, the one read last (the second block's)
// decides the mode; the encoder writes the same bit in both.
TEST(RlsLmsRun, SecondBlockJointBitCounts) {
  std::mt19937 rng(2);
  const int n = 256;
  const auto a = Sine(rng, n, 16);
  auto b = a;
  b[7] += 1;  // nearly identical: difference coding
  RlsLmsEncoderRun enc(2, 1, 0, 16);
  enc.BeginFrame(true);
  std::vector<int32_t> ra(n), rb(n);
  const RlsLmsPairBlocks p = enc.EncodePair(0, a.data(), b.data(), ra.data(), rb.data(), n);
  ASSERT_EQ(p.jointBit, 1);
  EXPECT_EQ(enc.UnitFields().first.jointBit, 1);
  EXPECT_EQ(enc.UnitFields().second.jointBit, 1);
  for (const int firstBit : {0, 1}) {
    for (const int secondBit : {0, 1}) {
      RlsLmsDecoderRun dec(2);
      dec.BeginFrame(true);
      std::vector<int32_t> ya(n), yb(n);
      RlsLmsBlockFields f;
      ParseBlock(WriteBlock(p.a.kind, 0, ra.data(), n, {uint8_t(firstBit), 7}, enc.Params()), ya.data(), n, dec, &f);
      ParseBlock(WriteBlock(p.b.kind, 0, rb.data(), n, {uint8_t(secondBit), 0}, enc.Params()), yb.data(), n, dec, &f);
      dec.DecodePair(0, ya.data(), yb.data(), n, p.a.kind, p.b.kind);
      EXPECT_EQ(ya == a && yb == b, secondBit == 1) << firstBit << secondBit;
    }
  }
}

// Whatever a damaged stream holds, the fields give a set the state buffers
// can hold, and decoding with it stays inside them.
TEST(RlsLmsRun, RandomFieldsKeepTheSetValid) {
  std::mt19937 rng(3);
  RlsLmsDecoderRun run(2);
  std::vector<int32_t> x(64), y(64);
  for (int t = 0; t < 300; ++t) {
    std::vector<uint8_t> bytes(16);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    BitReader r;
    InitBits(bytes.data(), bytes.size(), r);
    run.BeginFrame(t % 7 == 0);
    run.ReadBlockFields(r);
    ASSERT_TRUE(RlsLmsParamsValid(run.Params()));
    for (auto& v : x) v = static_cast<int32_t>(rng());
    y = x;
    run.DecodePair(0, x.data(), y.data(), 64, Kind::kNormal, Kind::kNormal);
    run.EndFrame();
  }
}

TEST(RlsLmsRun, ModesRateClassesAndFallbackProtocol) {
  EXPECT_EQ(RlsLmsLoadParams(5, 0), RlsLmsLoadParams(4, 0));
  EXPECT_EQ(RlsLmsLoadParams(200, 2), RlsLmsLoadParams(4, 2));
  const struct {
    int64_t rate;
    int cls;
  } rates[] = {{44100, 0}, {95999, 0}, {96000, 1}, {191999, 1}, {192000, 2}, {288000, 2}, {384000, 2}, {1 << 30, 2}};
  for (const auto& r : rates) EXPECT_EQ(RlsLmsRateClass(r.rate), r.cls) << r.rate;

  RlsLmsEncoderRun run(2, 3, 0, 16);
  run.BeginFrame(false);
  EXPECT_TRUE(run.FrameResets());  // the first frame
  run.UnitWritten();
  run.BeginFrame(false);
  EXPECT_FALSE(run.FrameResets());
  EXPECT_TRUE(run.Fallback());
  EXPECT_EQ(run.Params(), RlsLmsFallbackParams);
  EXPECT_TRUE(run.FrameResets());
  EXPECT_FALSE(run.Fallback());  // nothing left to change
  EXPECT_TRUE(RlsLmsEncoderRun::ExceedsRawSize(1025, 16, 512));
  EXPECT_FALSE(RlsLmsEncoderRun::ExceedsRawSize(1024, 16, 512));
}

}  // namespace
