/*
 * Turns blocks of samples into coded bytes, lane by lane. Init sizes the working memory; Analyse
 * then fills a lane's BlockInfo, and Size and Write both read that description, so Analyse has to
 * come first. The order search and the long-term prediction trial are handed Size as a callback to
 * compare candidates, and each such call overwrites the lane's entry in params_.
 */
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
    for (BlockInfo& info : lanes_) info.Allocate(cfg.maxOrder, std::max(len, 4));
    params_.assign(lanes_.size(), ResidualParams{});
    ltp_.clear();
    // ltp_ stays empty in streams without long-term prediction, so it may be indexed only when
    // cfg_.ltp is set.
    if (cfg.ltp) ltp_.resize(lanes_.size());
  } catch (const std::bad_alloc&) {
    lanes_.clear();
    return false;
  }
  return true;
}

void BlockEncoder::Analyse(int lane, const int32_t* x, int n, bool raBlock, const MccEntryList* mccList,
                           int mccChannel, const PlannedOrder* planned) {
  BlockInfo& info = Lane(lane);
  // Clears what the lane's previous block left: Size reads these fields during the order search,
  // and zero or constant blocks skip the trial below.
  info.ltp = LtpParams{};
  AnalyseBlock(analysis_, x, n, raBlock, info, scratch_, planned);
  if (orderSearch_)
    SearchBlockOrder(analysis_, x, n, raBlock, info, search_,
                     [&] { return Size(lane, n, raBlock, mccList, mccChannel); });
  if (cfg_.ltp && info.blockType == kBlockNormal) TryLongTermPrediction(lane, n, raBlock, mccList, mccChannel);
}

// The trial sizes the block with the residual it is given, the switch off:
// the gains and the lag never enter the decision.
void BlockEncoder::TryLongTermPrediction(int lane, int n, bool raBlock, const MccEntryList* mccList,
                                         int mccChannel) {
  BlockInfo& info = Lane(lane);
  int32_t* const residual = info.residual;
  const LtpBlockSize size = [&](const int32_t* r) {
    // Size takes the residual from the lane, so the candidate is put there for the call and the
    // lane's own pointer restored afterwards.
    info.residual = const_cast<int32_t*>(r);
    const int64_t bytes = Size(lane, n, raBlock, mccList, mccChannel);
    info.residual = residual;
    return bytes;
  };
  LtpChannelState& st = ltp_[static_cast<size_t>(lane)];
  TryLtp(st, residual, n, info.optOrder, cfg_.sampleRate, size);
  info.ltp = st;
}

int64_t BlockEncoder::Size(int lane, int n, bool raBlock, const MccEntryList* mccList, int mccChannel) {
  const BlockInfo& info = Lane(lane);
  // A negative result is taken as too little room and retried with twice the capacity: order 10
  // starts at 4136 bytes, then tries 8272.
  size_t cap = static_cast<size_t>(cfg_.maxOrder) * 4 + 4096;
  for (;;) {
    sized_.Clear();
    const int64_t r = SizeBlock(cfg_, info, n, raBlock, sized_.Reserve(cap), cap, mccList, mccChannel,
                                &params_[static_cast<size_t>(lane)]);
    if (r >= 0) return r;
    cap *= 2;
  }
}

int64_t BlockEncoder::Write(int lane, int n, bool raBlock, ByteBuffer& dst, const MccEntryList* mccList,
                            int mccChannel) {
  return WriteWith(lane, n, raBlock, dst, mccList, mccChannel, nullptr);
}

int64_t BlockEncoder::WriteSized(int lane, int n, bool raBlock, ByteBuffer& dst) {
  // Analyse can leave a rejected candidate's parameters in params_, so Size has to run again after
  // it and before this call.
  return WriteWith(lane, n, raBlock, dst, nullptr, 0, &params_[static_cast<size_t>(lane)]);
}

int64_t BlockEncoder::WriteWith(int lane, int n, bool raBlock, ByteBuffer& dst, const MccEntryList* mccList,
                                int mccChannel, const ResidualParams* params) {
  return WriteBlockInto(cfg_, Lane(lane), n, raBlock, dst, mccList, mccChannel, params);
}

int64_t BlockEncoder::Code(int lane, const int32_t* x, int n, bool raBlock, ByteBuffer& dst) {
  Analyse(lane, x, n, raBlock);
  return Write(lane, n, raBlock, dst);
}
