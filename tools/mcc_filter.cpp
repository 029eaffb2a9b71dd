/*
 * Predicts a slave residual from its master's and subtracts or adds the result, with one template
 * for both directions so that they compute the same prediction. MccApply runs the encoder side: it
 * copies the residuals, derives each slave's lag and weights from those copies, then subtracts in
 * place. The lag has to come first because the six-tap weights are computed for it.
 */
#include "tools/mcc_filter.h"

#include <algorithm>

#include "core/cross_correlation.h"

#include "tools/mcc_lag.h"
#include "tools/mcc_taps.h"
#include "tools/mcc_weight_table.h"
#include "tools/mcc_weights.h"

namespace {

template <bool kAdd>
void Predict(const int32_t* m, int32_t* residual, int n, const MccEntry& e) {
  if (e.mode != kMccThreeTap && e.mode != kMccSixTap) return;
  int offset[kMccWeights];
  const int taps = MccTapOffsets(e.mode, e.lag, offset);
  int64_t v[kMccWeights];
  for (int k = 0; k < taps; ++k) v[k] = MccWeightTable[e.weights[k]];
  // Three-tap mode ignores e.lag. For n = 10, lag 0 covers samples 1..8, lag 4 covers 1..4 and lag
  // -4 covers 5..8.
  const MccTapRange range = MccRangeFor(n, e.mode == kMccSixTap ? e.lag : 0);
  for (int i = range.begin; i < range.end; ++i) {
    // Half of 128, so the shift rounds to nearest: a weighted sum of 64 gives 1, 63 gives 0 and
    // -65 gives -1.
    int64_t s = 64;
    for (int k = 0; k < taps; ++k) s += v[k] * m[i + offset[k]];
    const uint32_t p = static_cast<uint32_t>(static_cast<uint64_t>(s >> 7));
    const uint32_t x = static_cast<uint32_t>(residual[i]);
    residual[i] = static_cast<int32_t>(kAdd ? x + p : x - p);
  }
}

}  // namespace

void MccSubtractPrediction(const int32_t* master, int32_t* residual, int n, const MccEntry& e) {
  Predict<false>(master, residual, n, e);
}

void MccAddPrediction(const int32_t* master, int32_t* residual, int n, const MccEntry& e) {
  Predict<true>(master, residual, n, e);
}

void MccApply(const MccBlock* blocks, const int32_t* master, int channels, int n, int mode,
              int lagRange, MccEntry* trial, MccApplyScratch& scratch) {
  const size_t len = static_cast<size_t>(n);
  std::vector<int32_t>& copies = scratch.copies;
  if (copies.size() < len * channels) copies.resize(len * channels);
  // A master may itself be a slave, and the decoder predicts from its restored residual, so all
  // copies are taken before the first subtraction.
  for (int c = 0; c < channels; ++c)
    if (blocks[c].normal)
      std::copy(blocks[c].residual, blocks[c].residual + n, copies.begin() + len * c);
  // Six-tap: the lag search's doubles, each channel followed by the zeros it
  // reads.
  const size_t stride = len + kCorrelationPad;
  if (mode == kMccSixTap) {
    if (scratch.real.size() < stride * channels) scratch.real.resize(stride * channels);
    for (int c = 0; c < channels; ++c) {
      // A skipped channel may keep samples of an earlier call; they go unread because
      // MccAssignMasters picks only normal blocks as masters of others.
      if (!blocks[c].normal) continue;
      const int32_t* x = copies.data() + len * c;
      double* y = scratch.real.data() + stride * c;
      for (int i = 0; i < n; ++i) y[i] = double(x[i]);
      std::fill(y + n, y + stride, 0.0);
    }
  }
  for (int p = 0; p < channels; ++p) {
    MccEntry& e = trial[p];
    e = MccSelfEntry(p);
    const int q = master[p];
    if (!blocks[p].normal || q == p) continue;
    const int32_t* m = copies.data() + len * q;
    const int32_t* s = copies.data() + len * p;
    e.master = q;
    e.mode = static_cast<int16_t>(mode);
    if (mode == kMccSixTap) {
      e.lag = MccLagOf(scratch.real.data() + stride * q, scratch.real.data() + stride * p, n, lagRange, scratch.work);
      MccWeights6(m, s, n, e.lag, e.weights);
    } else {
      MccWeights3(m, s, n, e.weights);
    }
    MccSubtractPrediction(m, blocks[p].residual, n, e);
  }
}
