#pragma once
#include <cstdint>

#include "tools/rlslms_cascade.h"

// Coding of one channel or one channel pair per frame with the cascade: which
// blocks become zero or constant blocks, when the state is reset, and the two
// joint modes of a pair (a two-channel cascade, or the second channel coded as
// the difference to the first).
//
// Pair-mode flag: one value shared by all pairs of a run (0 = two-channel
// cascade, 1 = difference coding), the mode of the pair coded last. Switching
// between the modes resets both RLS matrices. Encoder and decoder keep their
// own copies, which stay equal.

enum class RlsLmsBlockKind : uint8_t { kNormal, kZero, kConstant };

struct RlsLmsBlock {
  RlsLmsBlockKind kind = RlsLmsBlockKind::kNormal;
  int32_t constValue = 0;  // for kConstant
};

struct RlsLmsPairBlocks {
  uint8_t jointBit = 0;  // the pair-mode flag after the pair
  RlsLmsBlock a, b;
};

// True when the pair differs enough for the two-channel cascade: the sum of
// (a[i] - b[i])^2 over i = 0 .. n-2 exceeds 36 n (summed without wrapping,
// stopping as soon as it does).
bool PairDifferenceTest(const int32_t* a, const int32_t* b, int n);

// Encoder, one channel: resets the state when `reset`; samples that are all 0
// or all equal become a zero or constant block (the cascade does not run, the
// residual is not written), else the residual of the cascade. A constant
// block needs a value that fits intResolution bits.
RlsLmsBlock RlsLmsEncodeChannel(const int32_t* x, int32_t* residual, int n, RlsLmsChannelState& state,
                                const RlsLmsParams& params, bool reset, int intResolution);

// Encoder, one pair. When both channels are zero or constant blocks, both
// matrices are reset and nothing else changes (the joint bit is the flag as
// it was). Otherwise the pair takes the two-channel cascade when
// PairDifferenceTest is true, else difference coding (b's residual is b - a
// without prediction); the residuals then decide the block kinds, and b is
// never marked when a is, so that the decoder, which runs the cascade unless
// both blocks are marked, stays in step.
RlsLmsPairBlocks RlsLmsEncodePair(const int32_t* a, const int32_t* b, int32_t* residualA, int32_t* residualB,
                                  int n, RlsLmsChannelState& stateA, RlsLmsChannelState& stateB,
                                  const RlsLmsParams& params, bool reset, uint8_t& pairMode,
                                  int intResolution);

// The pair-mode flag RlsLmsEncodePair leaves after the pair a, b when it
// finds the flag at `before`, told from the samples alone: so the flag at
// any frame follows from the frames before, without coding them.
uint8_t RlsLmsPairModeAfter(const int32_t* a, const int32_t* b, int n, uint8_t before, int intResolution);

// Decoder, one channel, in place: x holds the parsed block (its residual, or
// the expanded samples of a zero or constant block) and receives the samples.
void RlsLmsDecodeChannel(int32_t* x, int n, RlsLmsBlockKind kind, RlsLmsChannelState& state,
                         const RlsLmsParams& params, bool reset);

// Decoder, one pair, in place, with the pair's joint bit.
void RlsLmsDecodePair(int32_t* a, int32_t* b, int n, RlsLmsBlockKind kindA, RlsLmsBlockKind kindB,
                      uint8_t jointBit, RlsLmsChannelState& stateA, RlsLmsChannelState& stateB,
                      const RlsLmsParams& params, bool reset, uint8_t& pairMode);
