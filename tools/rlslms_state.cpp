/*
 * Maps a parameter set onto the flat per-channel arrays and resets them. The reset takes its fill
 * bounds from the layout, so an invalid set has to return before any write.
 */
#include "tools/rlslms_state.h"

#include <algorithm>

#include "tools/rls_matrix.h"
#include "tools/rlslms_window.h"

RlsLmsLayout RlsLmsLayoutOf(const RlsLmsParams& p) {
  RlsLmsLayout l{};
  int at = 0;
  for (int k = 0; k < kRlsLmsMaxStages; ++k) {
    l.offset[k] = at;
    // Stages 0 (DPCM) and 1 (RLS) exist in every set, the LMS stages below C.
    if (k < 2 || k < p.stageCount) at += p.order[k];
    if (k + 1 == p.stageCount) l.combiner = at;
  }
  // Stage 1 keeps its room even with one stage: orders 1 and 16 put the combiner at 17, not 1.
  if (p.stageCount < 2) l.combiner = l.offset[2];
  return l;
}

RlsLmsChannelState::RlsLmsChannelState()
    : history(kRlsLmsHistorySize, 0),
      weights(kRlsLmsHistorySize, 0),
      matrix(kRlsMatrixRoom, 0),
      windows(kRlsLmsWindowRoom, 0) {}

void RlsLmsReset(RlsLmsChannelState& s, const RlsLmsParams& p) {
  if (!RlsLmsParamsValid(p)) return;
  const RlsLmsLayout l = RlsLmsLayoutOf(p);
  // Starts at offset[1], so the unused slot 0 keeps its value.
  std::fill(s.weights.begin() + l.offset[1], s.weights.begin() + l.combiner, 0);
  std::fill(s.weights.begin() + l.combiner, s.weights.begin() + l.combiner + p.stageCount, kRlsLmsCombinerOne);
  RlsResetMatrix(s.matrix.data(), p.order[1]);
  std::fill(s.history.begin(), s.history.end(), 0);
}
