#pragma once
#include <cstdint>

#include "frame/block_info.h"

// Turns a parsed block into samples at x[0..n) (the history before x is read
// for a normal block that is not a random-access block, and left unchanged).
// The residual may already lie at x (the decoder parses it there); synthesis
// runs in place. cof and saved are scratch arrays of at least the block's order.
// `lpc`: the block's predictor coefficients when they are already at hand
// (ParcorToLpcUnflagged of its parcor values; not for a random-access block).
void ReconstructBlock(const BlockInfo& info, int32_t* x, int n, bool raBlock, int32_t* cof,
                      int32_t* saved, const int32_t* lpc = nullptr);

// Long-term prediction undone in place on the block's residual at x[0..n),
// when the block uses it (with the block's order; 10 in RLS-LMS streams).
void UndoLongTermPrediction(const BlockInfo& info, int32_t* x, int n);

// RLS-LMS streams: the input of the cascade at x[0..n), which the caller runs
// over the whole unit afterwards: the samples of a zero or constant block, or
// a normal block's residual with long-term prediction undone.
void ReconstructRlsLmsInput(const BlockInfo& info, int32_t* x, int n);
