/*
 * Runs the prediction cascade over a block, one sample at a time, in either direction. RunBlock
 * opens each channel's state into sliding windows, CascadeSample predicts, combines and adapts,
 * and Close writes the histories back, while weights and matrix change in place. The direction
 * only decides whether the combined prediction is added to or subtracted from the input; all
 * adaptation then works from the sample itself, which both sides know.
 */
#include "tools/rlslms_cascade.h"

#include <algorithm>
#include <optional>

#include "tools/lms_stage.h"
#include "tools/rls_stage.h"
#include "tools/rlslms_arith.h"
#include "tools/rlslms_window.h"

namespace {

// A channel's state opened for one block: the histories in sliding windows,
// the LMS energies, pointers to the weights.
struct OpenChannel {
  RlsLmsChannelState& state;
  int stages;  // stages with a history: DPCM, RLS and the LMS stages below C
  int32_t dpcm;
  RlsLmsWindow window[kRlsLmsMaxStages];  // k >= 1
  int64_t energy[kRlsLmsMaxStages] = {};
  int32_t* weights[kRlsLmsMaxStages] = {};
  int32_t* combiner;
  int64_t* matrix;

  // At least two stages are opened even when stageCount is 1, since CascadeSample uses window[1]
  // and weights[1] regardless.
  OpenChannel(RlsLmsChannelState& s, const RlsLmsParams& p, const RlsLmsLayout& l)
      : state(s), stages(std::max<int>(p.stageCount, 2)), dpcm(s.history[0]),
        combiner(s.weights.data() + l.combiner), matrix(s.matrix.data()) {
    int32_t* room = s.windows.data();
    for (int k = 1; k < stages; ++k) {
      RlsLmsWindow& w = window[k];
      w.room = room;
      w.n = p.order[k];
      w.capacity = w.n + kRlsLmsWindowSlack;
      room += w.capacity;
      std::copy_n(s.history.data() + l.offset[k], w.n, w.room);
      weights[k] = s.weights.data() + l.offset[k];
      // The energy is the sum of squares over the history. It is rebuilt here for each block, and
      // Close does not save it.
      if (k >= 2)
        for (int i = 0; i < w.n; ++i) energy[k] = Add64(energy[k], int64_t{w.room[i]} * w.room[i]);
    }
  }

  // Must run after the last sample, or the next block would predict from the old histories.
  void Close(const RlsLmsLayout& l) {
    state.history[0] = dpcm;
    for (int k = 1; k < stages; ++k) std::copy_n(window[k].Data(), window[k].n, state.history.data() + l.offset[k]);
  }
};

struct SampleContext {
  const RlsLmsParams& params;
  const RlsLmsKernels& kernels;
  const RlsLambda* lambda;
  bool lmsGated;
};

// One sample of one channel; `rls` is the RLS history it predicts from and
// appends to (its own, or channel A's in a pair).
template <bool kDecode>
inline int32_t CascadeSample(OpenChannel& ch, RlsLmsWindow& rls, int32_t in, const SampleContext& ctx) {
  const RlsLmsParams& p = ctx.params;
  const int C = p.stageCount;
  const int n1 = p.order[1];

  int32_t pred[kRlsLmsMaxStages];
  // Predictions are in sixteenths of a sample, hence the factor 16 here and in x16.
  pred[0] = Wrap32(int64_t{ch.dpcm} * 16);
  pred[1] = RlsPredict(n1, rls.Data(), ch.weights[1], ctx.kernels);
  for (int k = 2; k < C; ++k) pred[k] = LmsPredict(p.order[k], ch.window[k].Data(), ch.weights[k], ctx.kernels);

  int64_t sum = 0;
  for (int k = 0; k < C; ++k) sum = Add64(sum, static_cast<int64_t>(pred[k]) * ch.combiner[k]);
  // A combiner weight of 2^24 stands for 1. A single prediction of 160 with that weight gives S =
  // 160, and the rounding shift below turns it into 10 samples.
  const int64_t S = sum >> 24;
  const int32_t shaped = static_cast<int32_t>((int64_t{Wrap32(S)} + 8) >> 4);
  int32_t x, out;
  if (kDecode) {
    x = Wrap32(int64_t{in} + shaped);
    out = x;
  } else {
    x = in;
    out = Wrap32(int64_t{in} - shaped);
  }
  const int32_t x16 = Wrap32(int64_t{x} * 16);
  RlsLmsCombinerAdapt(ch.combiner, pred, C, x16, S, p.sigma);

  ch.dpcm = x;
  // Each stage works on what the one before it left: the RLS stage gets the sample minus the DPCM
  // prediction, and its output e - p feeds the first LMS stage.
  int32_t e = Wrap32(int64_t{x16} - pred[0]);
  const int32_t eps = RlsUpdate(n1, rls.Data(), ch.weights[1], ch.matrix, e, pred[1], *ctx.lambda, ctx.kernels);
  // The push follows the update because RlsUpdate needs the same history the prediction was made
  // from. The LMS loop below keeps this order too.
  if (n1 > 0) rls.Push(e >> 4);
  e = eps;
  // While gated, the LMS stages still contribute to the sum above, but their weights, energies and
  // histories stand still.
  if (ctx.lmsGated) return out;
  for (int k = 2; k < C; ++k) {
    RlsLmsWindow& w = ch.window[k];
    const int32_t next = LmsUpdate(w.n, w.Data(), ch.weights[k], p.mu[k], ch.energy[k], e, pred[k], ctx.kernels);
    if (w.n > 0) w.Push(e >> 4);
    e = next;
  }
  return out;
}

template <bool kDecode>
void RunBlock(const int32_t* inA, const int32_t* inB, int32_t* outA, int32_t* outB, int n,
              RlsLmsChannelState& a, RlsLmsChannelState* b, const RlsLmsParams& p, bool reset,
              const RlsLmsKernels& kernels) {
  const RlsLmsLayout layout = RlsLmsLayoutOf(p);
  OpenChannel chA(a, p, layout);
  std::optional<OpenChannel> chB;
  if (b) chB.emplace(*b, p, layout);

  const RlsLambda lambdaRa = MakeRlsLambda(p.lambdaRa), lambdaNormal = MakeRlsLambda(p.lambdaNormal);
  const int gateEnd = n / 32;
  SampleContext ctx{p, kernels, &lambdaNormal, false};
  for (int i = 0; i < n; ++i) {
    ctx.lambda = reset && i <= 300 ? &lambdaRa : &lambdaNormal;
    // The bound is inclusive: for n = 2048, gateEnd is 64 and samples 0 to 64 are gated.
    ctx.lmsGated = reset && i <= gateEnd;
    outA[i] = CascadeSample<kDecode>(chA, chA.window[1], inA[i], ctx);
    // B must follow A within each sample: with a nonzero RLS order, A has already appended to the
    // shared history when B predicts from it. Swapping the calls on one side only would make
    // encoder and decoder diverge. B's own RLS window stays untouched.
    if (chB) outB[i] = CascadeSample<kDecode>(*chB, chA.window[1], inB[i], ctx);
  }
  chA.Close(layout);
  if (chB) chB->Close(layout);
}

}  // namespace

void RlsLmsCombinerAdapt(int32_t* w, const int32_t* p, int C, int32_t x16, int64_t S, int32_t sigma) {
  const int64_t d = Sub64(x16, S);
  if (d == 0) return;
  const int64_t hi = INT32_MAX, lo = INT32_MIN;
  for (int k = 2; k < C; ++k) {
    // The weight rises when error and prediction agree in sign, as with d = -3 and p[k] = -5.
    const bool up = d > 0 ? p[k] >= 0 : p[k] <= 0;
    // The step is taken in 64 bits so that the limits are applied before anything can wrap.
    const int64_t v = up ? int64_t{w[k]} + sigma : int64_t{w[k]} - sigma;
    w[k] = static_cast<int32_t>(v > hi ? hi : v < lo ? lo : v);
  }
}

bool RlsLmsCascade(const int32_t* in, int32_t* out, int n, RlsLmsChannelState& state,
                   const RlsLmsParams& params, bool reset, RlsLmsDirection direction,
                   const RlsLmsKernels& kernels) {
  if (!RlsLmsParamsValid(params)) return false;
  if (direction == RlsLmsDirection::kDecode)
    RunBlock<true>(in, nullptr, out, nullptr, n, state, nullptr, params, reset, kernels);
  else
    RunBlock<false>(in, nullptr, out, nullptr, n, state, nullptr, params, reset, kernels);
  return true;
}

bool RlsLmsCascadePair(const int32_t* inA, const int32_t* inB, int32_t* outA, int32_t* outB, int n,
                       RlsLmsChannelState& a, RlsLmsChannelState& b, const RlsLmsParams& params,
                       bool reset, RlsLmsDirection direction, const RlsLmsKernels& kernels) {
  // Both channels on one state would open their windows over the same room and overwrite each
  // other.
  if (!RlsLmsParamsValid(params) || &a == &b) return false;
  if (direction == RlsLmsDirection::kDecode)
    RunBlock<true>(inA, inB, outA, outB, n, a, &b, params, reset, kernels);
  else
    RunBlock<false>(inA, inB, outA, outB, n, a, &b, params, reset, kernels);
  return true;
}
