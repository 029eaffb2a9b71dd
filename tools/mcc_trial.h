#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/mcc_entry.h"
#include "tools/mcc_filter.h"

// Size in whole bytes of channel `channel`'s block as the block writer writes
// it with the channel's current residual (blocks[channel].residual) and the
// entry list `list` at its end; negative when no size could be taken.
using MccBlockSize = std::function<int64_t(int channel, const MccEntryList& list)>;

// Working arrays of TryMcc, grown on demand.
struct MccScratch {
  std::vector<int32_t> preMcc, saved;
  MccApplyScratch apply;
  std::vector<int32_t> master;
  std::vector<MccEntry> trial;
  std::vector<int64_t> best;
};

// The encoder's multi-channel step for one block position of a multi-channel
// frame (all channels share the partition), run after every channel's
// residual of the block is formed (short-term prediction, then the LTP
// trial) and before the final blocks are written.
//
// blocks[c]: the channels' residuals (n samples; zero and constant blocks
// have normal = false and their residual is not read). groups: the channel
// group count; lagRange = MccLagRange(rate). lists: the channels' entry lists
// (reset here).
//
// Assigns masters (MccAssignMasters), then tries three-tap and six-tap mode in
// turn (MccApply on the residuals as they were on entry): a slave keeps a
// trial when its block, sized with one entry of the trial's mode, is strictly
// smaller than its best size so far (first: the block with an empty list). As
// the mode trial is sized, the entry carries the weights and lag the channel
// held before that trial (16s and 0 until a trial was kept); a kept trial's
// new weights and lag then enter the entry. Masters and zero or constant
// blocks are not sized in the trials: their entry would only add bits.
//
// On return every channel's residual is the one to code, and lists[c] holds
// one entry (count 1) for a channel that uses the tool, none (count 0) for
// the others, which are their own masters. Returns the number of channels
// that use the tool.
int TryMcc(const MccBlock* blocks, int channels, int n, int groups, int lagRange,
           const MccBlockSize& size, MccEntryList* lists, MccScratch& scratch);
