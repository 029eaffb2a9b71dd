#include "frame/best_order_search.h"

#include <algorithm>
#include <new>

#include "core/levinson.h"

namespace {

template <typename T>
bool Allocate(std::unique_ptr<T[]>& p, size_t n) {
  p.reset(new (std::nothrow) T[n > 0 ? n : 1]);
  return p != nullptr;
}

// Orders from the FFT path's threshold up go through the transform.
constexpr int kFftOrder = 100;

// The other analysis windows tried at the best order.
constexpr int kWindows[] = {kWindowHann, kWindowTaperedSine4, kWindowTaperedHann4, 3 /* Blackman */};

}  // namespace

bool OrderSearchScratch::Init(int maxOrder, int maxBlockLength) {
  maxOrder = std::clamp(maxOrder, 0, 1023);
  maxBlockLength = std::max(maxBlockLength, 1);
  maxOrder_ = maxBlock_ = 0;
  const size_t order = static_cast<size_t>(maxOrder), block = static_cast<size_t>(maxBlockLength);
  if (!Allocate(shifted_, order + block) || !Allocate(windowed_, block) || !Allocate(R_, order + 1) ||
      !Allocate(g_, order) || !Allocate(cof_, order) || !Allocate(bestCoef_, order) ||
      !Allocate(bestPar_, order) || !Allocate(bestRes_, block) || !windows_.Init(maxBlockLength))
    return false;
  hasFft_ = maxOrder >= kFftOrder;
  if (hasFft_ && !fft_.Init(maxBlockLength + maxOrder)) return false;
  maxOrder_ = maxOrder;
  maxBlock_ = maxBlockLength;
  return true;
}

int OrderCandidates(int chosen, int limit, int* out) {
  // Around the analysis' choice (mostly below it: its cost estimate tends
  // to run high), a few fixed orders, and the highest the block allows.
  const int wanted[] = {chosen - 2, chosen - 1, chosen + 1, chosen / 2, chosen * 3 / 4, 8, 16, 32, limit};
  int count = 0;
  for (int p : wanted) {
    if (p < 1 || p > limit || p == chosen) continue;
    if (std::find(out, out + count, p) != out + count) continue;
    if (count == kMaxOrderCandidates) break;
    out[count++] = p;
  }
  std::sort(out, out + count);
  return count;
}

void SearchBlockOrder(const AnalysisSettings& s, const int32_t* x, int n, bool raBlock, BlockInfo& info,
                      OrderSearchScratch& scratch, const BlockSizer& size) {
  if (info.blockType != kBlockNormal || n <= 0 || n > scratch.maxBlock_) return;
  int K = AnalysisOrderLimit(s, n);
  K = std::min({K, scratch.maxOrder_, static_cast<int>(info.quantCoef.size())});
  if (K <= 0) return;

  // The samples as the analysis predicted them: without their common zero low bits.
  const int32_t* src = x;
  if (info.shift > 0) {
    int32_t* copy = scratch.shifted_.get() + K;
    for (int i = -K; i < n; ++i) copy[i] = x[i] >> info.shift;
    src = copy;
  }

  // The analysis' own block is the one to beat.
  int64_t best = size();
  int bestOrder = info.optOrder;
  const auto keep = [&](int64_t bytes) {
    best = bytes;
    bestOrder = info.optOrder;
    std::copy(info.quantCoef.begin(), info.quantCoef.begin() + bestOrder, scratch.bestCoef_.get());
    std::copy(info.parcor.begin(), info.parcor.begin() + bestOrder, scratch.bestPar_.get());
    std::copy(info.residual, info.residual + n, scratch.bestRes_.get());
  };
  keep(best);

  const int32_t rate = (s.sampleRate > 96000 && s.bsLevel == 0) ? 0 : s.sampleRate;
  double* g = scratch.g_.get();
  // PARCOR coefficients up to `order` through the window `type`.
  const auto analyse = [&](int type, int order) {
    double* w = scratch.windowed_.get();
    const double* c = scratch.windows_.Get(type, n);
    WindowSamples(c, src, n, w);
    double* R = scratch.R_.get();
    if (!(scratch.hasFft_ && order >= kFftOrder && scratch.fft_.Autocorrelate(w, n, order, R)))
      Autocorrelate(w, n, order, R);
    LevinsonDurbin(R, order, g);
  };
  const auto tryOrder = [&](int order) {
    info.optOrder = static_cast<uint16_t>(
        QuantizeAndFilter(src, n, order, g, raBlock, true, info, scratch.cof_.get()));
    const int64_t bytes = size();
    if (bytes < best) keep(bytes);
  };

  // Orders: one recursion up to the highest candidate serves them all.
  const int heuristicWindow = OrderSearchWindow(rate);
  int orders[kMaxOrderCandidates];
  const int count = OrderCandidates(bestOrder, K, orders);
  if (count > 0) {
    analyse(heuristicWindow, orders[count - 1]);
    for (int i = 0; i < count; ++i) tryOrder(orders[i]);
  }
  // Windows, at the best order found.
  const int order = std::max(bestOrder, 1);
  for (int type : kWindows) {
    if (type == heuristicWindow) continue;
    analyse(type, order);
    tryOrder(order);
  }

  info.optOrder = static_cast<uint16_t>(bestOrder);
  std::copy(scratch.bestCoef_.get(), scratch.bestCoef_.get() + bestOrder, info.quantCoef.begin());
  std::copy(scratch.bestPar_.get(), scratch.bestPar_.get() + bestOrder, info.parcor.begin());
  std::copy(scratch.bestRes_.get(), scratch.bestRes_.get() + n, info.residual);
}
