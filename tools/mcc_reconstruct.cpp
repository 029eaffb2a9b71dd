/*
 * Restores the slaves' residuals stage by stage, working outwards from the channels that are their
 * own masters. MccReconstruct expands the zero and constant blocks, then hands each stage to
 * ReconstructStage, which rebuilds the shared done flags. Residuals are updated in place, so a
 * master must be complete before a slave reads it.
 */
#include "tools/mcc_reconstruct.h"

#include <algorithm>
#include <vector>

#include "tools/mcc_filter.h"
#include "tools/mcc_weight_table.h"

namespace {

bool ValidEntry(const MccEntry& e, int channels) {
  if (e.master < 0 || e.master >= channels) return false;
  if (e.mode != kMccNone && e.mode != kMccThreeTap && e.mode != kMccSixTap) return false;
  // All six weights are checked whatever the mode, so unused ones must hold valid indices too.
  for (int32_t w : e.weights)
    if (w < 0 || w >= kMccWeightTableSize) return false;
  return true;
}

int ReconstructStage(const MccBlock* blocks, const MccEntryList* lists, int channels, int n,
                     int stage, std::vector<char>& done) {
  int remaining = channels;
  for (int c = 0; c < channels; ++c) {
    const MccEntry& e = lists[c].stage[stage];
    if (!ValidEntry(e, channels)) return kMccBadEntry;
    done[c] = e.master == c;
    if (done[c]) --remaining;
  }
  if (remaining == channels) return kMccNoSelfMaster;
  // With masters {1, 2, 2} the first pass restores channel 1 and the second channel 0; with {0, 2,
  // 1} the first pass restores nothing and the cycle is reported.
  while (remaining > 0) {
    const int before = remaining;
    for (int c = 0; c < channels; ++c) {
      const MccEntry& e = lists[c].stage[stage];
      if (done[c] || !done[e.master]) continue;
      MccAddPrediction(blocks[e.master].residual, blocks[c].residual, n, e);
      done[c] = 1;
      --remaining;
    }
    if (remaining == before) return kMccMasterCycle;
  }
  return kMccOk;
}

}  // namespace

int MccReconstruct(const MccBlock* blocks, const MccEntryList* lists, int channels, int n) {
  if (channels < 1) return kMccOk;
  for (int c = 0; c < channels; ++c)
    if (!blocks[c].normal)
      std::fill(blocks[c].residual, blocks[c].residual + n, blocks[c].constValue);
  std::vector<char> done(channels);
  for (int stage = kMccStages - 1; stage >= 0; --stage) {
    const int status = ReconstructStage(blocks, lists, channels, n, stage, done);
    if (status != kMccOk) return status;
  }
  return kMccOk;
}
