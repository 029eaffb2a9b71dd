#pragma once
#include <cstdint>

#include "tools/ltp_state.h"

// Encoder search of the long-term prediction parameters of one block.
//
// e[0..n-1] is the block's residual after short-term prediction (samples
// before e[0] count as zero and are not read); order is the block's
// prediction order (10 in RLS-LMS mode) and rate the sampling rate. The
// search runs on a companded copy of e (large peaks damped): the lag of best
// normalised non-negative correlation among the candidates
// LtpStartOffset(order) .. + LtpLagRange(rate) - 1 (fewer when the block is
// short; ties keep the smaller lag), then the five least-squares gains around
// that lag, quantised. Fills st.ltpLagCode and st.ltpGainCode (ltpEnabled is
// left alone) and uses st.companded and st.correlation as scratch.
//
// Returns false, with all codes 0, when there is nothing to predict: no
// candidate lag fits the block (n <= start offset, or the window leaves none),
// or the residual is all zero.
bool LtpSearch(const int32_t* e, int n, int order, int64_t rate, LtpChannelState& st);

// Number of candidate lags the search tries for a block of n samples; 0 when
// the block is too short for any.
int LtpCandidateCount(int n, int order, int64_t rate);

// Quantisation of a least-squares gain g: outer taps (0, 1, 3, 4) to 16 g
// rounded half away from zero, clamped to -8..8; the middle tap to the
// largest index i in 1..15 with LtpGainTable[i-1] + LtpGainTable[i] below
// 256 g + 0.5, else 0. A gain that is not a number gives 0.
int16_t LtpQuantiseOuterGain(double g);
int16_t LtpQuantiseMiddleGain(double g);
