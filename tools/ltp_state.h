#pragma once
#include <cstdint>
#include <vector>

// Long-term prediction: each residual sample of a block is predicted from
// five residual samples of the same block around the position one lag
// earlier. Samples before the block's first sample always count as zero, so a
// lag never reaches into an earlier block: the functions of this tool read
// nothing before residual[0] (they behave as if 2048 cleared history entries
// stood in front of it), and the frame layer needs no history buffer.

constexpr int kLtpTaps = 5;
// Lags and the search window never reach further back than this.
constexpr int kLtpHistoryLength = 2048;

// The parameters of one block.
struct LtpParams {
  int16_t ltpEnabled = 0;              // 1: the block uses long-term prediction
  int16_t ltpLagCode = 0;              // lag minus the start offset, 0 <= code < LtpLagRange
  int16_t ltpGainCode[kLtpTaps] = {};  // taps 0, 1, 3, 4: -8..8; tap 2: LtpGainTable index 0..15
};

// Per-channel state, rewritten for every block: the encoder's trial (TryLtp)
// fills the parameters for the block writer, the decoder's parser
// (ReadLtpParams) fills them for the reconstruction of the same block. The
// encoder's scratch grows on demand (never shrinks); the decoder leaves it
// empty.
struct LtpChannelState : LtpParams {
  std::vector<double> companded;  // LtpSearch: companded residual with zeros in front and behind
  std::vector<double> correlation;  // LtpSearch: its correlation at every candidate lag
  std::vector<int32_t> filtered;  // TryLtp: the residual after the filter
};

// First candidate lag for a block of prediction order P: P + 1 above order 3,
// else 4. RLS-LMS blocks pass P = 10 on both sides.
inline int LtpStartOffset(int order) { return order > 3 ? order + 1 : 4; }

// Number of candidate lags by sampling rate (256, 512, 1024) and the width of
// the lag code in bits (8, 9, 10).
inline int LtpLagRange(int64_t rate) { return rate < 96000 ? 256 : rate < 192000 ? 512 : 1024; }
inline unsigned LtpLagBits(int64_t rate) { return rate < 96000 ? 8 : rate < 192000 ? 9 : 10; }

// Lag of a block: start offset plus lag code (at least 4).
inline int LtpLag(const LtpParams& st, int order) { return LtpStartOffset(order) + st.ltpLagCode; }

// The five filter coefficients in units of 1/128, tap 0 first: 8 g for the
// outer taps, LtpGainTable[g] for the middle one. A middle index outside the
// table (only a damaged stream has one) gives 0.
void LtpCoefficients(const LtpParams& st, int32_t c[kLtpTaps]);
