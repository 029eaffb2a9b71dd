#include "frame/frame_encoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/bs_info.h"
#include "frame/block_analysis.h"
#include "frame/block_merge.h"
#include "frame/block_syntax.h"
#include "frame/byte_buffer.h"
#include "frame/channel_buffers.h"

namespace {

constexpr int kMaxLevel = 5;

// The coded blocks of one block-switching level for one channel (or one pair,
// whose two blocks per position are stored together).
struct Level {
  ByteBuffer bytes;
  size_t offset[kMaxBlocksPerFrame + 1] = {};
  int64_t size[kMaxBlocksPerFrame] = {};
  int count = 0;

  void Clear() {
    bytes.Clear();
    count = 0;
    offset[0] = 0;
  }
  void Append(const ByteBuffer& a, const ByteBuffer* b) {
    bytes.Append(a.data(), a.size());
    int64_t s = static_cast<int64_t>(a.size());
    if (b) {
      bytes.Append(b->data(), b->size());
      s += static_cast<int64_t>(b->size());
    }
    size[count] = s;
    offset[++count] = bytes.size();
  }
};

// Blocks of level l in a frame of n samples with nominal length n0.
int BlocksAtLevel(int l, int n0, int n) {
  const int len = n0 >> l;
  return (n + len - 1) / len;
}

int64_t MergeLevels(const Level* levels, int g, uint32_t& bs) {
  LevelSizes sizes;
  for (int l = 0; l <= g; ++l) {
    sizes.count[l] = levels[l].count;
    for (int i = 0; i < levels[l].count; ++i) sizes.size[l][i] = levels[l].size[i];
  }
  return MergeBlockSizes(sizes, g, bs);
}

// Appends the chosen blocks in time order, following the split flags.
void EmitBlocks(const Level* levels, int g, uint32_t bs, int l, int i, std::vector<uint8_t>& out) {
  if (l < g && (bs & BsNodeBit((1 << l) - 1 + i)) && 2 * i < levels[l + 1].count) {
    EmitBlocks(levels, g, bs, l + 1, 2 * i, out);
    if (2 * i + 1 < levels[l + 1].count) EmitBlocks(levels, g, bs, l + 1, 2 * i + 1, out);
    return;
  }
  const Level& lv = levels[l];
  out.insert(out.end(), lv.bytes.data() + lv.offset[i], lv.bytes.data() + lv.offset[i + 1]);
}

void AppendBsInfo(uint32_t bs, int level, std::vector<uint8_t>& out) {
  uint8_t bytes[4];
  out.insert(out.end(), bytes, bytes + StoreBsInfo(bs, level, bytes));
}

}  // namespace

struct FrameEncoder::State {
  FrameConfig cfg;
  ChannelBuffers buffers;
  AnalysisSettings analysis;
  AnalysisScratch scratch;
  BlockInfo info;
  ByteBuffer blockA, blockB, blockD;
  Level joint[kMaxLevel + 1];
  Level solo[2][kMaxLevel + 1];

  int32_t* Channel(int c) { return buffers.Channel(c); }
  int32_t* Diff(int pair) { return buffers.Diff(pair); }

  // Analyses and writes one block into dst (replacing its contents).
  int64_t CodeBlock(const int32_t* x, int len, bool ra, ByteBuffer& dst) {
    AnalyseBlock(analysis, x, len, ra, info, scratch);
    dst.Clear();
    size_t cap = BlockBufferBound(cfg, len);
    for (;;) {
      const int64_t r = WriteBlock(cfg, info, len, ra, dst.Reserve(cap), cap);
      if (r >= 0) {
        dst.Commit(static_cast<size_t>(r));
        return r;
      }
      cap *= 2;
    }
  }

  void CodeSingle(int c, int n, bool ra, std::vector<uint8_t>& out);
  void CodePair(int c, int n, bool ra, std::vector<uint8_t>& out);
};

void FrameEncoder::State::CodeSingle(int c, int n, bool ra, std::vector<uint8_t>& out) {
  const int g = cfg.bsLevel;
  const int n0 = cfg.frameLength;
  const int32_t* x = Channel(c);
  for (int l = 0; l <= g; ++l) {
    Level& lv = joint[l];
    lv.Clear();
    const int len = n0 >> l;
    const int count = BlocksAtLevel(l, n0, n);
    for (int b = 0; b < count; ++b) {
      const int start = b * len;
      CodeBlock(x + start, std::min(len, n - start), ra && b == 0, blockA);
      lv.Append(blockA, nullptr);
    }
  }
  if (g == 0) {
    out.insert(out.end(), joint[0].bytes.data(), joint[0].bytes.data() + joint[0].bytes.size());
    return;
  }
  uint32_t bs;
  MergeLevels(joint, g, bs);
  AppendBsInfo(bs, g, out);
  EmitBlocks(joint, g, bs, 0, 0, out);
}

void FrameEncoder::State::CodePair(int c, int n, bool ra, std::vector<uint8_t>& out) {
  const int g = cfg.bsLevel;
  const int n0 = cfg.frameLength;
  const int32_t* xa = Channel(c);
  const int32_t* xb = Channel(c + 1);
  int32_t* d = Diff(c / 2);
  // The difference signal is formed for the whole frame so that its history
  // stays valid whichever blocks end up using it. Wrapping arithmetic keeps
  // 32-bit audio lossless.
  for (int i = 0; i < n; ++i)
    d[i] = static_cast<int32_t>(static_cast<uint32_t>(xb[i]) - static_cast<uint32_t>(xa[i]));

  for (int l = 0; l <= g; ++l) {
    joint[l].Clear();
    solo[0][l].Clear();
    solo[1][l].Clear();
    const int len = n0 >> l;
    const int count = BlocksAtLevel(l, n0, n);
    for (int b = 0; b < count; ++b) {
      const int start = b * len;
      const int bl = std::min(len, n - start);
      const bool rab = ra && b == 0;
      const int64_t qa = CodeBlock(xa + start, bl, rab, blockA);
      const int64_t qb = CodeBlock(xb + start, bl, rab, blockB);
      if (g > 0) {
        solo[0][l].Append(blockA, nullptr);
        solo[1][l].Append(blockB, nullptr);
      }
      if (TryDifferenceBlock(qa, qb)) {
        const int64_t qd = CodeBlock(d + start, bl, rab, blockD);
        // A constant difference too wide for the value field cannot be used.
        const bool fits = info.blockType != kBlockConstant || ConstValueFits(cfg, info.constValue);
        const DifferenceUse use = fits ? ChooseDifferenceBlock(qa, qb, qd) : DifferenceUse::kNone;
        if (use != DifferenceUse::kNone) {
          MarkDifferenceBlock(blockD.data());
          std::swap(use == DifferenceUse::kReplaceFirst ? blockA : blockB, blockD);
        }
      }
      joint[l].Append(blockA, &blockB);
    }
  }
  if (g == 0) {
    out.insert(out.end(), joint[0].bytes.data(), joint[0].bytes.data() + joint[0].bytes.size());
    return;
  }
  const int bsBytes = BsInfoBytes(g);
  uint32_t bsJoint, bs0, bs1;
  const int64_t totJoint = MergeLevels(joint, g, bsJoint);
  const int64_t tot0 = MergeLevels(solo[0], g, bs0);
  const int64_t tot1 = MergeLevels(solo[1], g, bs1);
  if (bsBytes + tot0 + tot1 < totJoint) {
    AppendBsInfo(bs0 | kBsIndependent, g, out);
    EmitBlocks(solo[0], g, bs0, 0, 0, out);
    AppendBsInfo(bs1, g, out);
    EmitBlocks(solo[1], g, bs1, 0, 0, out);
  } else {
    AppendBsInfo(bsJoint, g, out);
    EmitBlocks(joint, g, bsJoint, 0, 0, out);
  }
}

FrameEncoder::FrameEncoder() = default;
FrameEncoder::~FrameEncoder() = default;

bool FrameEncoder::Init(const FrameConfig& config, const EncoderOptions& options) {
  try {
    std::unique_ptr<State> s(new State);
    s->cfg = config;
    const size_t len = static_cast<size_t>(std::max(config.bufferLength, 1));
    s->buffers.Allocate(config.channels, s->cfg.jointStereo ? config.channels / 2 : 0, config.maxOrder,
                        static_cast<int>(len));
    s->analysis.maxOrder = config.maxOrder;
    s->analysis.adaptiveOrder = config.adaptiveOrder;
    s->analysis.lsbCheck = options.lsbCheck;
    s->analysis.sampleRate = config.sampleRate;
    s->analysis.bsLevel = config.bsLevel;
    if (!s->scratch.Init(config.maxOrder, static_cast<int>(len))) return false;
    s->info.Allocate(config.maxOrder, static_cast<int>(std::max<size_t>(len, 4)));
    s_ = std::move(s);
    return true;
  } catch (const std::bad_alloc&) {
    s_.reset();
    return false;
  }
}

int32_t* FrameEncoder::ChannelData(int c) { return s_->Channel(c); }

int FrameEncoder::EncodeFrame(int n, bool raFrame, std::vector<uint8_t>& out) {
  State& s = *s_;
  try {
    const int C = s.cfg.channels;
    for (int c = 0; c < C;) {
      if (s.cfg.jointStereo && c % 2 == 0 && c < C - 1) {
        s.CodePair(c, n, raFrame, out);
        c += 2;
      } else {
        s.CodeSingle(c, n, raFrame, out);
        c += 1;
      }
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
  // The last samples become the next frame's history.
  s.buffers.KeepHistory(n);
  return 0;
}
