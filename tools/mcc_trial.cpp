/*
 * Settles for each slave channel whether multi-channel prediction pays, by measuring real block
 * sizes. Masters are assigned once, then each mode rewrites the residuals in place, because the
 * size callback reads the live residual. A losing trial is undone from a saved copy, so the
 * residual and the entry list of a channel always describe the same choice.
 */
#include "tools/mcc_trial.h"

#include <algorithm>

#include "tools/mcc_filter.h"
#include "tools/mcc_masters.h"

namespace {

void CopyBlock(const int32_t* from, int n, int32_t* to) { std::copy(from, from + n, to); }

}  // namespace

int TryMcc(const MccBlock* blocks, int channels, int n, int groups, int lagRange,
           const MccBlockSize& size, MccEntryList* lists, MccScratch& scratch) {
  MccResetEntries(lists, channels);
  if (channels < 2) return 0;
  const size_t len = static_cast<size_t>(n);
  scratch.preMcc.resize(std::max(scratch.preMcc.size(), len * channels));
  scratch.saved.resize(std::max(scratch.saved.size(), len * channels));
  scratch.master.resize(channels);
  scratch.trial.resize(channels);
  scratch.best.resize(channels);
  int32_t* master = scratch.master.data();

  MccAssignMasters(blocks, channels, n, groups, lagRange, master);
  auto isSlave = [&](int c) { return blocks[c].normal && master[c] != c; };
  for (int c = 0; c < channels; ++c) {
    if (!isSlave(c)) continue;
    CopyBlock(blocks[c].residual, n, scratch.preMcc.data() + len * c);
    scratch.best[c] = size(c, lists[c]);  // the empty list
  }

  for (int mode : {int{kMccThreeTap}, int{kMccSixTap}}) {
    for (int c = 0; c < channels; ++c) {
      if (!isSlave(c)) continue;
      // saved holds the best residual so far and preMcc the one on entry. If three-tap won and
      // six-tap loses, the three-tap residual comes back from saved.
      CopyBlock(blocks[c].residual, n, scratch.saved.data() + len * c);
      CopyBlock(scratch.preMcc.data() + len * c, n, blocks[c].residual);
    }
    MccApply(blocks, master, channels, n, mode, lagRange, scratch.trial.data(), scratch.apply);
    for (int c = 0; c < channels; ++c) {
      if (!isSlave(c)) continue;
      MccEntryList sized = lists[c];
      sized.stage[0].master = master[c];
      sized.stage[0].mode = static_cast<int16_t>(mode);
      sized.count = 1;
      const int64_t bytes = size(c, sized);
      // A failed sizing never wins, and a channel whose first sizing failed keeps its entry
      // residual. A tie keeps the earlier choice.
      if (bytes >= 0 && scratch.best[c] >= 0 && bytes < scratch.best[c]) {
        scratch.best[c] = bytes;
        lists[c].stage[0] = scratch.trial[c];
        lists[c].count = 1;
      } else {
        CopyBlock(scratch.saved.data() + len * c, n, blocks[c].residual);
      }
    }
  }
  int users = 0;
  for (int c = 0; c < channels; ++c) users += lists[c].count;
  return users;
}
