#include "frame/rlslms_frame_encoder.h"

#include "frame/frame_job.h"
#include "frame/frame_layout.h"
#include "tools/ltp_trial.h"
#include "tools/rlslms_coding.h"

namespace {

constexpr int kLaneFirst = 0;
constexpr int kLaneSecond = 1;

uint8_t BlockTypeOf(RlsLmsBlockKind kind) {
  switch (kind) {
    case RlsLmsBlockKind::kZero: return kBlockZero;
    case RlsLmsBlockKind::kConstant: return kBlockConstant;
    case RlsLmsBlockKind::kNormal: break;
  }
  return kBlockNormal;
}

// A lane's block as the cascade left it, with the fields it carries. The
// residual, for a normal block, is already in the lane.
void SetLane(BlockInfo& info, const RlsLmsBlock& block, const RlsLmsFieldValues& fields,
             const RlsLmsParams& params) {
  info.blockType = BlockTypeOf(block.kind);
  info.constValue = block.constValue;
  info.difference = false;  // a pair's joint coding is in the RLS-LMS fields
  info.optOrder = kRlsLmsBlockOrder;
  info.shift = 0;
  info.ltp = LtpParams{};
  info.rlsLms.jointBit = fields.jointBit;
  info.rlsLms.extensionFlags = fields.extensionFlags;
  info.rlsLms.extensionPresent = fields.extensionFlags != 0;
  info.rlsLmsParams = params;
}

}  // namespace

void RlsLmsFrameEncoder::TryLongTermPrediction(int lane, int n, bool raBlock, BlockEncoder& blocks) {
  BlockInfo& info = blocks.Lane(lane);
  if (!cfg_.ltp || info.blockType != kBlockNormal) return;
  int32_t* own = info.residual;
  // Both trial sizes are the whole block as it would be written, the RLS-LMS
  // fields included, with the LTP switch off.
  const LtpBlockSize size = [&](const int32_t* residual) {
    info.residual = const_cast<int32_t*>(residual);
    const int64_t bytes = blocks.Size(lane, n, raBlock);
    info.residual = own;
    return bytes;
  };
  TryLtp(ltp_, own, n, kRlsLmsBlockOrder, cfg_.sampleRate, size);
  info.ltp = static_cast<const LtpParams&>(ltp_);
}

void RlsLmsFrameEncoder::CodeUnit(FrameJob& job, int c, bool pair, BlockEncoder& blocks, int64_t q[2]) {
  RlsLmsEncoderRun& run = *job.rlsLms;
  const int n = job.n;
  BlockInfo& a = blocks.Lane(kLaneFirst);
  BlockInfo& b = blocks.Lane(kLaneSecond);
  RlsLmsBlock first, second;
  if (pair) {
    const RlsLmsPairBlocks p = run.EncodePair(c, job.Channel(c), job.Channel(c + 1), a.residual, b.residual, n);
    first = p.a;
    second = p.b;
  } else {
    first = run.EncodeChannel(c, job.Channel(c), a.residual, n);
  }
  const RlsLmsEncoderRun::Unit fields = run.UnitFields();
  SetLane(a, first, fields.first, run.Params());
  if (pair) SetLane(b, second, fields.second, run.Params());
  // One block per channel: in a random-access frame each is a random-access
  // block.
  const bool ra = job.raFrame;
  for (int lane = 0; lane < (pair ? 2 : 1); ++lane) {
    TryLongTermPrediction(lane, n, ra, blocks);
    q[lane] = blocks.Write(lane, n, ra, block_[lane]);
  }
}

RlsLmsFrameEncoder::Result RlsLmsFrameEncoder::Code(FrameJob& job, BlockEncoder& blocks,
                                                     std::vector<uint8_t>& out) {
  if (!job.rlsLms) return kFailed;
  RlsLmsEncoderRun& run = *job.rlsLms;
  const int n = job.n;
  run.BeginFrame(job.raFrame);
  for (int c = 0; c < cfg_.channels;) {
    const ChannelUnit u = UnitAt(cfg_, FrameLayout::kRlsLms, c);
    int64_t q[2] = {0, 0};
    for (;;) {
      CodeUnit(job, c, u.pair, blocks, q);
      if (u.pair && (q[0] < 0 || q[1] < 0)) {
        job.pairSizes[0] = q[0];
        job.pairSizes[1] = q[1];
        return kNegativePairSize;
      }
      if (q[0] < 0) return kFailed;
      const bool tooLarge = RlsLmsEncoderRun::ExceedsRawSize(q[0], cfg_.resolution, n) ||
                            (u.pair && RlsLmsEncoderRun::ExceedsRawSize(q[1], cfg_.resolution, n));
      // The unit is coded again from its samples with the fallback set and
      // reset states, unless those are in force already.
      if (!tooLarge || !run.Fallback()) break;
    }
    for (int lane = 0; lane < u.count; ++lane)
      out.insert(out.end(), block_[lane].data(), block_[lane].data() + block_[lane].size());
    run.UnitWritten();
    c += u.count;
  }
  return kCoded;
}

uint8_t RlsLmsPairModeAfterFrame(const FrameConfig& cfg, const FrameJob& job, uint8_t before) {
  uint8_t mode = before;
  for (int c = 0; c < cfg.channels;) {
    const ChannelUnit u = UnitAt(cfg, FrameLayout::kRlsLms, c);
    if (u.pair) mode = RlsLmsPairModeAfter(job.Channel(c), job.Channel(c + 1), job.n, mode, cfg.intResolution);
    c += u.count;
  }
  return mode;
}
