/*
 * Codes a multi-channel frame in two passes over the same block order. The first notes every
 * channel's block in plan_, so that PlanOrders can search them together; the second codes each
 * position into levels_, from which EmitMerged appends the chosen partition. Slots match blocks by
 * order alone, so both passes must visit positions and channels alike.
 */
#include "frame/mcc_unit_encoder.h"

#include "frame/frame_job.h"
#include "frame/frame_layout.h"

MultiChannelUnitEncoder::MultiChannelUnitEncoder(const FrameConfig& cfg, const EncoderOptions& options)
    : cfg_(cfg), groups_(options.mccGroups) {}

bool MultiChannelUnitEncoder::Init() {
  const LayoutRule rule = LayoutRuleOf(cfg_);
  if (rule != LayoutRule::kMultiChannel && rule != LayoutRule::kTwoMethods) return true;
  return plan_.Init(cfg_, cfg_.channels);
}

void MultiChannelUnitEncoder::CodePosition(const FrameJob& job, int start, int n, bool raBlock,
                                           BlockEncoder& blocks, int planned) {
  const int channels = cfg_.channels;
  mcc_.resize(static_cast<size_t>(channels));
  lists_.resize(static_cast<size_t>(channels));
  // Until the inter-channel trial, every block ends with an empty list.
  MccResetEntries(lists_.data(), channels);
  for (int c = 0; c < channels; ++c) {
    BlockInfo& info = blocks.Lane(c);
    info.difference = false;
    // When the plan has no result for a slot, At gives null and the block is searched on its own.
    blocks.Analyse(c, job.Channel(c) + start, n, raBlock, &lists_[static_cast<size_t>(c)], c,
                   plan_.At(planned + c));
    mcc_[static_cast<size_t>(c)] = MccBlock{info.residual, info.blockType == kBlockNormal, info.constValue};
  }
  const MccBlockSize size = [&](int c, const MccEntryList& list) { return blocks.Size(c, n, raBlock, &list, c); };
  TryMcc(mcc_.data(), channels, n, groups_, MccLagRange(cfg_.sampleRate), size, lists_.data(), scratch_);
  position_.Clear();
  for (int c = 0; c < channels; ++c) {
    // Each block ends with its entry list, so writing waits until TryMcc has settled lists_.
    blocks.Write(c, n, raBlock, block_, &lists_[static_cast<size_t>(c)], c);
    position_.Append(block_.data(), block_.size());
  }
}

void MultiChannelUnitEncoder::Code(const FrameJob& job, BlockEncoder& blocks, std::vector<uint8_t>& out) {
  const int g = cfg_.bsLevel;
  const int channels = cfg_.channels;
  plan_.Clear();
  ForEachBlock(cfg_, job.n, [&](int, int, BlockSpan s) {
    for (int c = 0; c < channels; ++c) plan_.Add(job.Channel(c) + s.start, s.length);
  });
  blocks.PlanOrders(plan_);
  levels_.Clear(g);
  int slot = 0;
  ForEachBlock(cfg_, job.n, [&](int l, int b, BlockSpan s) {
    CodePosition(job, s.start, s.length, job.raFrame && b == 0, blocks, slot);
    // With 6 channels, position 0 has slots 0 to 5 and position 1 slots 6 to 11.
    slot += channels;
    levels_.Append(l, position_, nullptr);
  });
  levels_.EmitMerged(g, out);
}
