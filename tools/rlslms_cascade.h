#pragma once
#include <cstdint>

#include "tools/rlslms_kernels.h"
#include "tools/rlslms_params.h"
#include "tools/rlslms_state.h"

// The RLS-LMS cascade over one block: per sample a DPCM stage, the RLS stage
// and the LMS stages each predict what the previous stages left, a combiner
// adds the predictions with adaptive weights, and every stage then adapts to
// the sample. Encoding turns samples into residuals, decoding residuals into
// samples; both run the same per-sample code, so they cannot drift apart.
//
// `reset` marks the first block after a reset of the state (which the caller
// does with RlsLmsReset): it selects the forgetting factor of the first 301
// samples and keeps the LMS stages out of the first n / 32 + 1 samples.

enum class RlsLmsDirection { kEncode, kDecode };

// One block of one channel; in and out may be the same array. Returns false
// (and does nothing) when the parameter set is not valid.
bool RlsLmsCascade(const int32_t* in, int32_t* out, int n, RlsLmsChannelState& state,
                   const RlsLmsParams& params, bool reset, RlsLmsDirection direction,
                   const RlsLmsKernels& kernels = RlsLmsFastKernels());

// One block of a channel pair in one sample loop: per sample channel A, then
// channel B. Each channel keeps its own state, except that the RLS stage of
// both predicts from and appends to channel A's RLS history.
bool RlsLmsCascadePair(const int32_t* inA, const int32_t* inB, int32_t* outA, int32_t* outB, int n,
                       RlsLmsChannelState& a, RlsLmsChannelState& b, const RlsLmsParams& params,
                       bool reset, RlsLmsDirection direction,
                       const RlsLmsKernels& kernels = RlsLmsFastKernels());

// The combiner's sign-sign adaptation of the LMS combiner weights w[2..C-1]
// (w[0] and w[1] stay): with d = x16 - S, a weight moves by sigma toward the
// sign of d times the sign of its stage's prediction p[k] (a prediction of 0
// counts as positive). Weights saturate at the 32-bit limits.
void RlsLmsCombinerAdapt(int32_t* w, const int32_t* p, int C, int32_t x16, int64_t S, int32_t sigma);
