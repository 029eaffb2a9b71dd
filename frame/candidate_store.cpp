/*
 * Holds analysed blocks in one flat array until a choice among them is made, and codes just the
 * chosen ones to bytes. Init must succeed first, as it lays the array out level by level; Keep
 * then overwrites a cell, and Append codes that cell with the parameters stored beside it. Cells
 * are not cleared between units, so Append gives whatever Keep last put there.
 */
#include "frame/candidate_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "frame/block_syntax.h"
#include "frame/frame_layout.h"

bool CandidateStore::Init(const FrameConfig& cfg, int slots) {
  cfg_ = cfg;
  slots_ = slots;
  const int levels = std::min(std::max(cfg.bsLevel, 0), kMaxBlockSwitchingLevel) + 1;
  try {
    candidates_.clear();
    // Level l has the positions of ForEachBlock for the longest frame (a
    // frame is never longer), each at most frameLength >> l samples and no
    // longer than that frame.
    const int longest = std::max(cfg.bufferLength, 1);
    int positions = 0;
    for (int l = 0; l < levels; ++l) {
      base_[l] = positions;
      positions += BlocksAtLevel(cfg, l, longest);
    }
    candidates_.resize(static_cast<size_t>(positions * slots));
    for (int l = 0; l < levels; ++l) {
      // With frameLength 2048 and longest 100, level 0 gets 100 samples and level 5 gets 64.
      const int len = std::max(std::min(cfg.frameLength >> l, longest), 4);
      for (int i = base_[l] * slots; i < (l + 1 < levels ? base_[l + 1] : positions) * slots; ++i)
        candidates_[static_cast<size_t>(i)].info.Allocate(1, len);  // indices grow as kept
    }
  } catch (const std::bad_alloc&) {
    candidates_.clear();
    return false;
  }
  return true;
}

CandidateStore::Candidate& CandidateStore::At(int level, int index, int slot) {
  // Slots of one position lie side by side: with 3 slots and base_[1] = 1, level 1, index 1, slot
  // 2 is cell (1 + 1) * 3 + 2 = 8.
  return candidates_[static_cast<size_t>((base_[level] + index) * slots_ + slot)];
}

void CandidateStore::Keep(int level, int index, int slot, const BlockInfo& info, int n, bool raBlock,
                          const ResidualParams& p) {
  Candidate& c = At(level, index, slot);
  c.n = n;
  c.raBlock = raBlock;
  c.params = p;
  // Without adaptive order the block writer emits maxOrder coefficients whatever optOrder says, so
  // that many are kept.
  c.info.CopyDescription(info, cfg_.adaptiveOrder ? info.optOrder : cfg_.maxOrder);
  if (info.blockType == kBlockNormal && n > 0) std::memcpy(c.info.residual, info.residual, sizeof(int32_t) * n);
}

void CandidateStore::Append(int level, int index, int slot, std::vector<uint8_t>& out) {
  const Candidate& c = At(level, index, slot);
  WriteBlockInto(cfg_, c.info, c.n, c.raBlock, block_, nullptr, 0, &c.params);
  out.insert(out.end(), block_.data(), block_.data() + block_.size());
}
