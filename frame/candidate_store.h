#pragma once
#include <cstdint>
#include <vector>

#include "core/residual_params.h"
#include "frame/block_info.h"
#include "frame/byte_buffer.h"
#include "frame/frame_config.h"
#include "frame/level_store.h"

// The analysed blocks of one unit at every block-switching level, kept so
// that the search compares their exact sizes first and writes only the
// blocks it chooses. A block position has up to `slots` candidates (a pair's
// channels and their difference); each is a copy of the lane's description
// with its residual and the code parameters its sizing chose. Working memory
// for one unit at a time, sized once.
class CandidateStore {
 public:
  // False when memory cannot be had.
  bool Init(const FrameConfig& cfg, int slots);

  // Keeps the block of position `index` of level `level` in `slot`: the
  // description `info` with its n residuals, raBlock, and the parameters p.
  // Throws std::bad_alloc when memory runs out.
  void Keep(int level, int index, int slot, const BlockInfo& info, int n, bool raBlock, const ResidualParams& p);

  // Appends the bytes of a kept block to out. Throws std::bad_alloc when
  // memory runs out.
  void Append(int level, int index, int slot, std::vector<uint8_t>& out);

 private:
  struct Candidate {
    BlockInfo info;
    int n = 0;
    bool raBlock = false;
    ResidualParams params;
  };
  Candidate& At(int level, int index, int slot);

  FrameConfig cfg_;
  int slots_ = 0;
  std::vector<Candidate> candidates_;  // per level, position and slot (levels 0..bsLevel)
  int base_[kMaxBlockSwitchingLevel + 1] = {};  // level l's first position in candidates_
  ByteBuffer block_;
};
