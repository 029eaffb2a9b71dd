#include "frame/unit_encoder.h"

#include <new>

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

bool OrdinaryUnitEncoder::Init() {
  try {
    return plan_.Init(cfg_, kLanes) && (cfg_.bsLevel == 0 || kept_.Init(cfg_, kLanes));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void OrdinaryUnitEncoder::CodeSingle(const int32_t* x, int n, bool raFrame, BlockEncoder& blocks,
                                     std::vector<uint8_t>& out) {
  const int g = cfg_.bsLevel;
  if (g == 0) {
    blocks.Code(kLaneFirst, x, n, raFrame, block_[kLaneFirst]);
    AppendAll(block_[kLaneFirst], out);
    return;
  }
  // Every level's blocks are sized and kept; the merge's choice is written.
  plan_.Clear();
  ForEachBlock(cfg_, n, [&](int, int, BlockSpan s) { plan_.Add(x + s.start, s.length); });
  blocks.PlanOrders(plan_);
  joint_.Clear(g);
  int slot = 0;
  ForEachBlock(cfg_, n, [&](int l, int i, BlockSpan s) {
    const bool ra = raFrame && i == 0;
    joint_.AppendSize(l, Candidate(blocks, kLaneFirst, x, s, ra, l, i, slot++));
  });
  uint32_t bs;
  joint_.Merge(g, bs);
  AppendBsInfo(bs, g, out);
  joint_.EmitWith(g, bs, [&](int l, int i) { kept_.Append(l, i, kLaneFirst, out); });
}

int64_t OrdinaryUnitEncoder::Candidate(BlockEncoder& blocks, int lane, const int32_t* x, BlockSpan s, bool ra,
                                       int level, int index, int planned) {
  blocks.Analyse(lane, x + s.start, s.length, ra, nullptr, 0, plan_.At(planned));
  const int64_t size = blocks.Size(lane, s.length, ra);
  if (cfg_.bsLevel > 0) kept_.Keep(level, index, lane, blocks.Lane(lane), s.length, ra, blocks.SizedParams(lane));
  return size;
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
  // The order searches of all three signals at every position, the
  // difference's too (it is analysed unless a channel's block is tiny).
  plan_.Clear();
  ForEachBlock(cfg_, n, [&](int, int, BlockSpan s) {
    plan_.Add(xa + s.start, s.length);
    plan_.Add(xb + s.start, s.length);
    plan_.Add(d + s.start, s.length);
  });
  blocks.PlanOrders(plan_);
  int slot = 0;
  // At every block position the three candidates are sized, and the two
  // chosen for the joint coding noted. Without block switching these two are
  // written at once; with it every level's candidates are kept until the
  // merges have chosen, and only the chosen blocks are written (the
  // channels' own codings are also the independent alternative).
  ForEachBlock(cfg_, n, [&](int l, int i, BlockSpan s) {
    const bool ra = raFrame && i == 0;
    const int at = slot;
    slot += kLanes;
    const int64_t qa = Candidate(blocks, kLaneFirst, xa, s, ra, l, i, at + kLaneFirst);
    const int64_t qb = Candidate(blocks, kLaneSecond, xb, s, ra, l, i, at + kLaneSecond);
    DifferenceUse use = DifferenceUse::kNone;
    int64_t qd = 0;
    if (TryDifferenceBlock(qa, qb)) {
      qd = Candidate(blocks, kLaneDifference, d, s, ra, l, i, at + kLaneDifference);
      // A constant difference too wide for the value field cannot be used.
      const BlockInfo& di = blocks.Lane(kLaneDifference);
      const bool fits = di.blockType != kBlockConstant || ConstValueFits(cfg_, di.constValue);
      if (fits) use = ChooseDifferenceBlock(qa, qb, qd);
    }
    const int first = use == DifferenceUse::kReplaceFirst ? kLaneDifference : kLaneFirst;
    const int second = use == DifferenceUse::kReplaceSecond ? kLaneDifference : kLaneSecond;
    if (g == 0) {
      blocks.WriteSized(first, s.length, ra, a);
      blocks.WriteSized(second, s.length, ra, b);
      joint_.Append(l, a, &b);
      return;
    }
    solo_[0].AppendSize(l, qa);
    solo_[1].AppendSize(l, qb);
    joint_.AppendSize(l, (first == kLaneDifference ? qd : qa) + (second == kLaneDifference ? qd : qb));
    jointLanes_[l][i][0] = static_cast<uint8_t>(first);
    jointLanes_[l][i][1] = static_cast<uint8_t>(second);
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
    solo_[0].EmitWith(g, bs0, [&](int l, int i) { kept_.Append(l, i, kLaneFirst, out); });
    AppendBsInfo(bs1, g, out);
    solo_[1].EmitWith(g, bs1, [&](int l, int i) { kept_.Append(l, i, kLaneSecond, out); });
  } else {
    AppendBsInfo(bsJoint, g, out);
    joint_.EmitWith(g, bsJoint, [&](int l, int i) {
      kept_.Append(l, i, jointLanes_[l][i][0], out);
      kept_.Append(l, i, jointLanes_[l][i][1], out);
    });
  }
}
