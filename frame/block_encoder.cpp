#include "frame/block_encoder.h"

#include <algorithm>
#include <new>

#include "frame/block_syntax.h"
#include "tools/ltp_trial.h"

bool BlockEncoder::Init(const FrameConfig& cfg, const EncoderOptions& options, int lanes) {
  cfg_ = cfg;
  analysis_.maxOrder = cfg.maxOrder;
  analysis_.adaptiveOrder = cfg.adaptiveOrder;
  analysis_.lsbCheck = options.lsbCheck;
  analysis_.sampleRate = cfg.sampleRate;
  analysis_.bsLevel = cfg.bsLevel;
  const int len = std::max(cfg.bufferLength, 1);
  if (!scratch_.Init(cfg.maxOrder, len)) return false;
  orderSearch_ = options.orderSearch;
  if (orderSearch_ && !search_.Init(cfg.maxOrder, len)) return false;
  try {
    lanes_.clear();
    lanes_.resize(static_cast<size_t>(std::max(lanes, 1)));
    own_.clear();
    for (BlockInfo& info : lanes_) {
      info.Allocate(cfg.maxOrder, std::max(len, 4));
      own_.push_back(info.residual);
    }
    written_.clear();
    written_.resize(lanes_.size());
    ltp_.clear();
    if (cfg.ltp) ltp_.resize(lanes_.size());
  } catch (const std::bad_alloc&) {
    lanes_.clear();
    return false;
  }
  return true;
}

void BlockEncoder::Analyse(int lane, const int32_t* x, int n, bool raBlock, const MccEntryList* mccList,
                           int mccChannel) {
  BlockInfo& info = Lane(lane);
  info.ltp = LtpParams{};
  written_[static_cast<size_t>(lane)].valid = false;
  AnalyseBlock(analysis_, x, n, raBlock, info, scratch_);
  if (orderSearch_)
    SearchBlockOrder(analysis_, x, n, raBlock, info, search_,
                     [&] { return Write(lane, n, raBlock, sized_, mccList, mccChannel); });
  if (cfg_.ltp && info.blockType == kBlockNormal) TryLongTermPrediction(lane, n, raBlock, mccList, mccChannel);
}

// The trial sizes the block with the residual it is given, the switch off:
// the gains and the lag never enter the decision. The size of the block as
// it stands is kept for the Write that follows when the tool is not kept.
void BlockEncoder::TryLongTermPrediction(int lane, int n, bool raBlock, const MccEntryList* mccList,
                                         int mccChannel) {
  BlockInfo& info = Lane(lane);
  int32_t* const residual = info.residual;
  const LtpBlockSize size = [&](const int32_t* r) {
    info.residual = const_cast<int32_t*>(r);
    const int64_t bytes = Write(lane, n, raBlock, sized_, mccList, mccChannel);
    info.residual = residual;
    return bytes;
  };
  LtpChannelState& st = ltp_[static_cast<size_t>(lane)];
  keepSized_ = true;
  const bool kept = TryLtp(st, residual, n, info.optOrder, cfg_.sampleRate, size);
  keepSized_ = false;
  if (kept) written_[static_cast<size_t>(lane)].valid = false;
  info.ltp = st;
}

int64_t BlockEncoder::Write(int lane, int n, bool raBlock, ByteBuffer& dst, const MccEntryList* mccList,
                            int mccChannel) {
  const BlockInfo& info = Lane(lane);
  Written& kept = written_[static_cast<size_t>(lane)];
  const bool plain = info.residual == own_[static_cast<size_t>(lane)] && (!mccList || mccList->count == 0);
  if (plain && kept.valid && kept.n == n && kept.raBlock == raBlock && kept.list == (mccList != nullptr)) {
    kept.valid = false;
    dst.Clear();
    dst.Append(kept.bytes.data(), kept.bytes.size());
    return static_cast<int64_t>(dst.size());
  }
  dst.Clear();
  size_t cap = BlockBufferBound(cfg_, n);
  for (;;) {
    const int64_t r = WriteBlock(cfg_, info, n, raBlock, dst.Reserve(cap), cap, mccList, mccChannel);
    if (r >= 0) {
      dst.Commit(static_cast<size_t>(r));
      break;
    }
    cap *= 2;
  }
  if (plain && keepSized_) {
    kept.valid = true;
    kept.n = n;
    kept.raBlock = raBlock;
    kept.list = mccList != nullptr;
    kept.bytes.Clear();
    kept.bytes.Append(dst.data(), dst.size());
  }
  return static_cast<int64_t>(dst.size());
}

int64_t BlockEncoder::Code(int lane, const int32_t* x, int n, bool raBlock, ByteBuffer& dst) {
  Analyse(lane, x, n, raBlock);
  return Write(lane, n, raBlock, dst);
}
