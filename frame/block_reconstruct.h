#pragma once
#include <cstdint>

#include "frame/block_info.h"

// Turns a parsed block into samples at x[0..n) (the history before x is read
// for a normal block that is not a random-access block, and left unchanged).
// The residual may already lie at x (the decoder parses it there); synthesis
// runs in place. cof and saved are scratch arrays of at least the block's order.
void ReconstructBlock(const BlockInfo& info, int32_t* x, int n, bool raBlock, int32_t* cof,
                      int32_t* saved);
