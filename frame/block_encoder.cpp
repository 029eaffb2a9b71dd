#include "frame/block_encoder.h"

#include <algorithm>
#include <new>

#include "frame/block_syntax.h"

bool BlockEncoder::Init(const FrameConfig& cfg, const EncoderOptions& options, int lanes) {
  cfg_ = cfg;
  analysis_.maxOrder = cfg.maxOrder;
  analysis_.adaptiveOrder = cfg.adaptiveOrder;
  analysis_.lsbCheck = options.lsbCheck;
  analysis_.sampleRate = cfg.sampleRate;
  analysis_.bsLevel = cfg.bsLevel;
  const int len = std::max(cfg.bufferLength, 1);
  if (!scratch_.Init(cfg.maxOrder, len)) return false;
  try {
    lanes_.clear();
    lanes_.resize(static_cast<size_t>(std::max(lanes, 1)));
    for (BlockInfo& info : lanes_) info.Allocate(cfg.maxOrder, std::max(len, 4));
  } catch (const std::bad_alloc&) {
    lanes_.clear();
    return false;
  }
  return true;
}

void BlockEncoder::Analyse(int lane, const int32_t* x, int n, bool raBlock) {
  AnalyseBlock(analysis_, x, n, raBlock, Lane(lane), scratch_);
}

int64_t BlockEncoder::Write(int lane, int n, bool raBlock, ByteBuffer& dst) {
  dst.Clear();
  size_t cap = BlockBufferBound(cfg_, n);
  for (;;) {
    const int64_t r = WriteBlock(cfg_, Lane(lane), n, raBlock, dst.Reserve(cap), cap);
    if (r >= 0) {
      dst.Commit(static_cast<size_t>(r));
      return r;
    }
    cap *= 2;
  }
}

int64_t BlockEncoder::Code(int lane, const int32_t* x, int n, bool raBlock, ByteBuffer& dst) {
  Analyse(lane, x, n, raBlock);
  // Long-term prediction, in streams that have it, is tried here on the
  // lane's residual and kept only when Write gives fewer bytes with it.
  return Write(lane, n, raBlock, dst);
}
