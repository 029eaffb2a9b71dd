#pragma once
#include <cstdint>
#include <vector>

#include "tools/mcc_entry.h"

// The multi-channel prediction of slave sample i from its master's residual m,
//   p[i] = (64 + sum over the taps k of MccWeightTable[weights[k]] * m[i + offset_k]) >> 7,
// a 64-bit sum shifted arithmetically, over the range of the entry's mode
// (MccRangeFor; three-tap mode with lag 0). Samples outside the range are
// untouched; differences wrap modulo 2^32 in both directions. The entry's
// weights must be table indices (0..31); mode none changes nothing.

// Encoder: residual[i] -= p[i].
void MccSubtractPrediction(const int32_t* master, int32_t* residual, int n, const MccEntry& e);
// Decoder: residual[i] += p[i].
void MccAddPrediction(const int32_t* master, int32_t* residual, int n, const MccEntry& e);

// Working arrays of MccApply, grown on demand.
struct MccApplyScratch {
  std::vector<int32_t> copies;  // every channel's residual on entry
  std::vector<double> real;     // six-tap: the masters' and slaves' copies as doubles, for the lag search
  std::vector<double> work;
};

// Encoder: one trial of a mode (three-tap or six-tap) over all channels of a
// block. master[c] comes from MccAssignMasters. Every normal channel p whose
// master q is another channel gets its weights (and, six-tap, its lag) from
// the residuals as they were on entry (copies are kept in the scratch),
// written to trial[p] with master q and the mode, and the prediction from q's
// entry residual is subtracted from p's residual. trial[c] of every other
// channel is set to its own master with mode none. The residuals of zero and
// constant blocks are not read (they may be null).
void MccApply(const MccBlock* blocks, const int32_t* master, int channels, int n, int mode,
              int lagRange, MccEntry* trial, MccApplyScratch& scratch);
