#include "frame/block_decoder.h"

#include <algorithm>
#include <new>

#include "frame/block_reconstruct.h"
#include "frame/block_syntax.h"
#include "io/input_window.h"

namespace {
// A block may not grow the read-ahead window beyond this many times its usual
// bound (only a damaged stream asks for it).
constexpr size_t kMaxWindowGrowth = 64;
}  // namespace

bool BlockDecoder::Init(const FrameConfig& cfg, int lanes) {
  cfg_ = cfg;
  try {
    lanes_.clear();
    lanes_.resize(static_cast<size_t>(std::max(lanes, 1)));
    for (BlockInfo& info : lanes_) info.Allocate(cfg.maxOrder, 0);
    cof_.assign(static_cast<size_t>(std::max(cfg.maxOrder, 1)), 0);
    saved_.assign(static_cast<size_t>(std::max(cfg.maxOrder, 1)), 0);
  } catch (const std::bad_alloc&) {
    lanes_.clear();
    return false;
  }
  return true;
}

bool BlockDecoder::NextIsDifference(InputWindow& in) {
  return in.Ensure(1) && IsDifferenceBlockByte(in.Data()[0]);
}

DecodeStatus BlockDecoder::Parse(int lane, InputWindow& in, int32_t* dest, int n, bool raBlock,
                                 MccEntryList* mccList, int mccChannel) {
  BlockInfo& info = Lane(lane);
  info.residual = dest;
  // Through the read-ahead window, widened when a block turns out longer
  // than the usual bound.
  const size_t bound = BlockBufferBound(cfg_, n);
  size_t want = bound;
  // Each attempt applies the block's RLS-LMS groups to the set as it was,
  // and reads the entry list into the stages as they were.
  const RlsLmsParams before = info.rlsLmsParams;
  MccEntryList listBefore;
  if (mccList) listBefore = *mccList;
  for (;;) {
    const size_t avail = in.Ensure(want);
    bool overrun = false;
    BlockFault fault = BlockFault::kNone;
    info.rlsLmsParams = before;
    if (mccList) *mccList = listBefore;
    const size_t used = ParseBlock(cfg_, in.Data(), avail, n, raBlock, info, overrun, fault, mccList, mccChannel);
    if (overrun && avail == want && want < bound * kMaxWindowGrowth) {
      want *= 2;
      continue;
    }
    in.Consume(std::min(used, avail));
    if (overrun || fault == BlockFault::kLtpFields) return kDamaged;
    return fault == BlockFault::kMccList ? kInvalidBitStream : kDecoded;
  }
}

void BlockDecoder::Reconstruct(int lane, int32_t* x, int n, bool raBlock, const int32_t* lpc) {
  if (cfg_.rlsLms)
    ReconstructRlsLmsInput(Lane(lane), x, n);
  else
    ReconstructBlock(Lane(lane), x, n, raBlock, cof_.data(), saved_.data(), lpc);
}
