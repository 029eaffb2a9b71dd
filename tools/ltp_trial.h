#pragma once
#include <cstdint>
#include <functional>

#include "tools/ltp_state.h"

// Size in whole bytes of the current block of the current channel when its
// residual is residual[0..n-1], as the block writer writes it (with whatever
// else the frame puts in the block, e.g. an empty multi-channel list), or a
// negative value when no size could be taken. TryLtp sets st.ltpEnabled to 0
// before each call, so the writer puts the one switch bit and no gains or lag
// in both sizes: those bits never enter the decision.
using LtpBlockSize = std::function<int64_t(const int32_t* residual)>;

// The encoder's keep-if-smaller trial of long-term prediction for one block
// and channel, run after the block's residual is formed: after short-term
// prediction, or after the RLS-LMS cascade (then order = 10).
//
// residual[0..n-1]: the block's residual, replaced by the filtered one when
// the tool is kept. order: the block's prediction order (the frame layer also
// records it as the block's order for the writer). rate: sampling rate.
// Sizes the block as it is, runs LtpSearch and LtpFilter, sizes the block with
// the filtered residual, and keeps the tool only when that is strictly
// smaller. Returns true with st.ltpEnabled = 1 and st's codes set when it is
// kept; otherwise false, st's parameters all 0 and the residual unchanged.
// No second size is taken when the search finds nothing to predict (then the
// filter would change nothing).
bool TryLtp(LtpChannelState& st, int32_t* residual, int n, int order, int64_t rate,
            const LtpBlockSize& size);
