#pragma once
#include <cstdint>
#include <vector>

#include "tools/rlslms_params.h"

// The state of the cascade for one channel, carried from block to block and
// frame to frame. It is kept in one fixed layout that the active parameter set
// interprets: stage k's history entries and weights start at the sum of the
// orders of the stages before it (n_0 = 1 for the DPCM stage, whose weight slot
// is unused), the C combiner weights follow the last stage's weights, and P is
// row-major with row length n_1. A change of structure without a reset
// therefore reinterprets the same entries, as a decoder of this layout must.

constexpr int kRlsLmsHistorySize = 8192;
constexpr int32_t kRlsLmsCombinerOne = int32_t{1} << 24;

// Offsets of the stages in the history and weight arrays, and of the combiner
// weights in the weight array.
struct RlsLmsLayout {
  int offset[kRlsLmsMaxStages];
  int combiner;
};
RlsLmsLayout RlsLmsLayoutOf(const RlsLmsParams& p);

struct RlsLmsChannelState {
  std::vector<int32_t> history;  // kRlsLmsHistorySize entries, oldest first within a stage
  std::vector<int32_t> weights;  // kRlsLmsHistorySize entries
  std::vector<int64_t> matrix;   // kRlsMatrixRoom entries
  std::vector<int32_t> windows;  // working copy of the histories during a block

  RlsLmsChannelState();
};

// RLS and LMS weights := 0, the C combiner weights := 2^24, the matrix reset,
// all history entries := 0. Nothing for a set that is not valid.
void RlsLmsReset(RlsLmsChannelState& s, const RlsLmsParams& p);
