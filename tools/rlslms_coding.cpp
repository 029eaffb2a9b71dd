/*
 * Chooses the block kinds and the joint mode around the cascade, and keeps the adaptive state of
 * encoder and decoder in step. The encoder derives the mode from the samples, while the decoder
 * takes it from the joint bit; both then go through the same resets and cascade calls. State and
 * pair-mode flag carry over from call to call, so blocks have to be decoded in the order they were
 * coded.
 */
#include "tools/rlslms_coding.h"

#include "tools/rls_matrix.h"
#include "tools/rlslms_arith.h"

namespace {

bool Fits(int32_t v, int bits) {
  // Returning early keeps the shift below within range; bits must be at least 1. For 16 bits the
  // accepted range is -32768 to 32767.
  if (bits >= 32) return true;
  const int32_t half = int32_t{1} << (bits - 1);
  return v >= -half && v < half;
}

// Zero block when every value is 0, constant block when all are equal and the
// value fits the block's field, else a normal block.
RlsLmsBlock Classify(const int32_t* v, int n, int intResolution) {
  RlsLmsBlock b;
  if (n <= 0) return b;
  uint32_t diff = 0;
  const uint32_t first = static_cast<uint32_t>(v[0]);
  // Differing bits are gathered with OR, so diff stays 0 only if every value equals the first.
  for (int i = 0; i < n; ++i) diff |= static_cast<uint32_t>(v[i]) ^ first;
  if (diff) return b;
  if (v[0] == 0) {
    b.kind = RlsLmsBlockKind::kZero;
  } else if (Fits(v[0], intResolution)) {
    // A constant that does not fit stays a normal block. This can happen to differences: 32767 -
    // (-1) = 32768 exceeds 16 bits.
    b.kind = RlsLmsBlockKind::kConstant;
    b.constValue = v[0];
  }
  return b;
}

bool Marked(RlsLmsBlockKind k) { return k != RlsLmsBlockKind::kNormal; }

void ResetMatrices(RlsLmsChannelState& a, RlsLmsChannelState& b, const RlsLmsParams& p) {
  // Only the matrices restart; weights and histories carry on.
  RlsResetMatrix(a.matrix.data(), p.order[1]);
  RlsResetMatrix(b.matrix.data(), p.order[1]);
}

// Enters joint mode `mode`, resetting both matrices when it changes.
void EnterMode(uint8_t mode, uint8_t& pairMode, RlsLmsChannelState& a, RlsLmsChannelState& b,
               const RlsLmsParams& p) {
  // The flag may come from a different pair coded just before, so whether this pair's matrices
  // restart depends on the coding order.
  if (pairMode != mode) ResetMatrices(a, b, p);
  pairMode = mode;
}

}  // namespace

bool PairDifferenceTest(const int32_t* a, const int32_t* b, int n) {
  const uint64_t limit = 36 * static_cast<uint64_t>(n > 0 ? n : 0);
  uint64_t sum = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const uint64_t d = Abs64(int64_t{a[i]} - b[i]);  // below 2^32, so d * d fits
    const uint64_t sq = d * d;
    // sum never exceeds limit, so the subtraction cannot wrap. For n = 4 the limit is 144:
    // differences 12, 0, 0 reach it without exceeding it and give false, while 12, 1 gives true.
    // With n below 2 nothing is compared and the result is false.
    if (sq > limit - sum) return true;
    sum += sq;
  }
  return false;
}

RlsLmsBlock RlsLmsEncodeChannel(const int32_t* x, int32_t* residual, int n, RlsLmsChannelState& state,
                                const RlsLmsParams& params, bool reset, int intResolution) {
  if (reset) RlsLmsReset(state, params);
  const RlsLmsBlock block = Classify(x, n, intResolution);
  // A marked block does not advance the state beyond a possible reset, and RlsLmsDecodeChannel
  // skips the cascade likewise.
  if (block.kind == RlsLmsBlockKind::kNormal)
    RlsLmsCascade(x, residual, n, state, params, reset, RlsLmsDirection::kEncode);
  return block;
}

RlsLmsPairBlocks RlsLmsEncodePair(const int32_t* a, const int32_t* b, int32_t* residualA, int32_t* residualB,
                                  int n, RlsLmsChannelState& stateA, RlsLmsChannelState& stateB,
                                  const RlsLmsParams& params, bool reset, uint8_t& pairMode,
                                  int intResolution) {
  if (reset) {
    RlsLmsReset(stateA, params);
    RlsLmsReset(stateB, params);
  }
  RlsLmsPairBlocks out;
  out.a = Classify(a, n, intResolution);
  out.b = Classify(b, n, intResolution);
  if (Marked(out.a.kind) && Marked(out.b.kind)) {
    ResetMatrices(stateA, stateB, params);
    out.jointBit = pairMode;
    return out;
  }
  if (PairDifferenceTest(a, b, n)) {
    EnterMode(0, pairMode, stateA, stateB, params);
    RlsLmsCascadePair(a, b, residualA, residualB, n, stateA, stateB, params, reset, RlsLmsDirection::kEncode);
  } else {
    EnterMode(1, pairMode, stateA, stateB, params);
    // Taken before the cascade writes residualA, so a still holds samples here even if the two
    // share an array. In this mode B's weights and histories do not advance.
    for (int i = 0; i < n; ++i) residualB[i] = Wrap32(int64_t{b[i]} - a[i]);
    RlsLmsCascade(a, residualA, n, stateA, params, reset, RlsLmsDirection::kEncode);
  }
  out.jointBit = pairMode;
  // The kinds are judged again on the residuals, since a constant channel need not leave a
  // constant residual.
  out.a = Classify(residualA, n, intResolution);
  out.b = Marked(out.a.kind) ? RlsLmsBlock{} : Classify(residualB, n, intResolution);
  return out;
}

uint8_t RlsLmsPairModeAfter(const int32_t* a, const int32_t* b, int n, uint8_t before, int intResolution) {
  // These branches must mirror those of RlsLmsEncodePair, or the predicted flag would part from
  // the coded one.
  if (Marked(Classify(a, n, intResolution).kind) && Marked(Classify(b, n, intResolution).kind)) return before;
  return PairDifferenceTest(a, b, n) ? 0 : 1;
}

void RlsLmsDecodeChannel(int32_t* x, int n, RlsLmsBlockKind kind, RlsLmsChannelState& state,
                         const RlsLmsParams& params, bool reset) {
  if (reset) RlsLmsReset(state, params);
  if (kind == RlsLmsBlockKind::kNormal) RlsLmsCascade(x, x, n, state, params, reset, RlsLmsDirection::kDecode);
}

void RlsLmsDecodePair(int32_t* a, int32_t* b, int n, RlsLmsBlockKind kindA, RlsLmsBlockKind kindB,
                      uint8_t jointBit, RlsLmsChannelState& stateA, RlsLmsChannelState& stateB,
                      const RlsLmsParams& params, bool reset, uint8_t& pairMode) {
  if (reset) {
    RlsLmsReset(stateA, params);
    RlsLmsReset(stateB, params);
  }
  if (Marked(kindA) && Marked(kindB)) {
    // The joint bit is not consulted here and pairMode keeps its value, as in the encoder.
    ResetMatrices(stateA, stateB, params);
    return;
  }
  if ((jointBit & 1) == 0) {
    EnterMode(0, pairMode, stateA, stateB, params);
    RlsLmsCascadePair(a, b, a, b, n, stateA, stateB, params, reset, RlsLmsDirection::kDecode);
  } else {
    EnterMode(1, pairMode, stateA, stateB, params);
    // Channel a has to be restored first, because b is rebuilt from a's samples: a = 100 and a
    // difference of 3 give b = 103.
    RlsLmsCascade(a, a, n, stateA, params, reset, RlsLmsDirection::kDecode);
    for (int i = 0; i < n; ++i) b[i] = Wrap32(int64_t{b[i]} + a[i]);
  }
}
