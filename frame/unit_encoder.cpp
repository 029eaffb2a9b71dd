#include "frame/unit_encoder.h"

#include <utility>

#include "core/bs_info.h"
#include "frame/block_merge.h"
#include "frame/block_syntax.h"
#include "frame/frame_layout.h"

namespace {

constexpr int kLaneFirst = 0;
constexpr int kLaneSecond = 1;
constexpr int kLaneDifference = 2;

void AppendAll(const ByteBuffer& b, std::vector<uint8_t>& out) { out.insert(out.end(), b.data(), b.data() + b.size()); }

}  // namespace

void OrdinaryUnitEncoder::CodeSingle(const int32_t* x, int n, bool raFrame, BlockEncoder& blocks,
                                     std::vector<uint8_t>& out) {
  const int g = cfg_.bsLevel;
  joint_.Clear(g);
  ForEachBlock(cfg_, n, [&](int l, int b, BlockSpan s) {
    blocks.Code(kLaneFirst, x + s.start, s.length, raFrame && b == 0, block_[kLaneFirst]);
    joint_.Append(l, block_[kLaneFirst], nullptr);
  });
  joint_.EmitMerged(g, out);
}

void OrdinaryUnitEncoder::CodePair(const int32_t* xa, const int32_t* xb, const int32_t* d, int n, bool raFrame,
                                   BlockEncoder& blocks, std::vector<uint8_t>& out) {
  const int g = cfg_.bsLevel;
  blocks.Lane(kLaneDifference).difference = true;
  joint_.Clear(g);
  solo_[0].Clear(g);
  solo_[1].Clear(g);
  ByteBuffer& a = block_[kLaneFirst];
  ByteBuffer& b = block_[kLaneSecond];
  ByteBuffer& diff = block_[kLaneDifference];
  // With block switching the channels' own codings are also the independent
  // alternative, so they are written at every level; without it only the
  // two blocks chosen of the three candidates are.
  const bool solo = g > 0;
  ForEachBlock(cfg_, n, [&](int l, int i, BlockSpan s) {
    const bool ra = raFrame && i == 0;
    const auto candidate = [&](int lane, const int32_t* x, ByteBuffer& dst) {
      blocks.Analyse(lane, x + s.start, s.length, ra);
      return solo ? blocks.Write(lane, s.length, ra, dst) : blocks.Size(lane, s.length, ra);
    };
    const int64_t qa = candidate(kLaneFirst, xa, a);
    const int64_t qb = candidate(kLaneSecond, xb, b);
    if (solo) {
      solo_[0].Append(l, a, nullptr);
      solo_[1].Append(l, b, nullptr);
    }
    DifferenceUse use = DifferenceUse::kNone;
    if (TryDifferenceBlock(qa, qb)) {
      blocks.Analyse(kLaneDifference, d + s.start, s.length, ra);
      const int64_t qd = blocks.Size(kLaneDifference, s.length, ra);
      // A constant difference too wide for the value field cannot be used.
      const BlockInfo& di = blocks.Lane(kLaneDifference);
      const bool fits = di.blockType != kBlockConstant || ConstValueFits(cfg_, di.constValue);
      if (fits) use = ChooseDifferenceBlock(qa, qb, qd);
    }
    if (use != DifferenceUse::kNone) blocks.WriteSized(kLaneDifference, s.length, ra, diff);
    if (!solo) {
      if (use != DifferenceUse::kReplaceFirst) blocks.WriteSized(kLaneFirst, s.length, ra, a);
      if (use != DifferenceUse::kReplaceSecond) blocks.WriteSized(kLaneSecond, s.length, ra, b);
    }
    if (use != DifferenceUse::kNone) std::swap(use == DifferenceUse::kReplaceFirst ? a : b, diff);
    joint_.Append(l, a, &b);
  });
  if (g == 0) {
    AppendAll(joint_.Bytes(0), out);
    return;
  }
  const int bsBytes = BsInfoBytes(g);
  uint32_t bsJoint, bs0, bs1;
  const int64_t totJoint = joint_.Merge(g, bsJoint);
  const int64_t tot0 = solo_[0].Merge(g, bs0);
  const int64_t tot1 = solo_[1].Merge(g, bs1);
  if (bsBytes + tot0 + tot1 < totJoint) {
    AppendBsInfo(bs0 | kBsIndependent, g, out);
    solo_[0].Emit(g, bs0, out);
    AppendBsInfo(bs1, g, out);
    solo_[1].Emit(g, bs1, out);
  } else {
    AppendBsInfo(bsJoint, g, out);
    joint_.Emit(g, bsJoint, out);
  }
}
