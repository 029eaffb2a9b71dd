#include "frame/order_plan.h"

#include <algorithm>
#include <new>

#include "core/autocorrelation.h"
#include "core/levinson.h"
#include "frame/frame_layout.h"
#include "frame/level_store.h"

namespace {

constexpr size_t kMaxCoefficients = size_t{1} << 18;  // 2 MB of coefficients

}  // namespace

bool OrderPlan::Init(const FrameConfig& cfg, int signals) {
  count_ = 0;
  room_ = 0;
  slots_.clear();
  byLimit_.clear();
  if (cfg.maxOrder <= 0) return true;
  AnalysisSettings s;
  s.maxOrder = std::min(cfg.maxOrder, kMaxPredictionOrder);
  s.adaptiveOrder = cfg.adaptiveOrder;
  // Level l has the positions of ForEachBlock for the longest frame, each
  // block at most frameLength >> l samples and no longer than that frame.
  const int longest = std::max(cfg.bufferLength, 1);
  size_t blocks = 0, coefficients = 0;
  for (int l = 0; l <= std::min(std::max(cfg.bsLevel, 0), kMaxBlockSwitchingLevel); ++l) {
    const size_t count = static_cast<size_t>(BlocksAtLevel(cfg, l, longest)) * static_cast<size_t>(signals);
    blocks += count;
    coefficients += count * static_cast<size_t>(AnalysisOrderLimit(s, std::min(cfg.frameLength >> l, longest)));
  }
  // Beyond this (many channels at high fixed orders), blocks are analysed
  // one by one.
  coefficients = std::min(coefficients, kMaxCoefficients);
  try {
    slots_.resize(blocks);
    byLimit_.resize(blocks);
  } catch (const std::bad_alloc&) {
    slots_.clear();
    byLimit_.clear();
    return false;
  }
  g_.reset(new (std::nothrow) double[std::max<size_t>(coefficients, 1)]);
  work_.reset(new (std::nothrow) OrderSearchLanesWork);
  if (!g_ || !work_) return false;
  for (auto& R : R_) {
    R.reset(new (std::nothrow) double[kMaxPredictionOrder + 1]);
    if (!R) return false;
  }
  room_ = coefficients;
  return true;
}

int OrderPlan::Add(const int32_t* x, int n) {
  if (static_cast<size_t>(count_) >= slots_.size()) return -1;
  PlannedOrder& p = slots_[static_cast<size_t>(count_)];
  p = PlannedOrder{};
  p.x = x;
  p.n = n;
  return count_++;
}

const PlannedOrder* OrderPlan::At(int slot) const {
  if (slot < 0 || slot >= count_) return nullptr;
  const PlannedOrder& p = slots_[static_cast<size_t>(slot)];
  return p.g ? &p : nullptr;
}

void OrderPlan::Run(const AnalysisSettings& s, AnalysisScratch& scratch) {
  if (count_ == 0 || !work_) return;
  // Longest limits first (insertion by limit; the levels come longest first
  // already), so that the lanes of a batch run about as far.
  for (int i = 0; i < count_; ++i) {
    const int limit = AnalysisOrderLimit(s, slots_[static_cast<size_t>(i)].n);
    int j = i;
    for (; j > 0 && AnalysisOrderLimit(s, slots_[static_cast<size_t>(byLimit_[j - 1])].n) < limit; --j)
      byLimit_[j] = byLimit_[j - 1];
    byLimit_[j] = i;
  }
  const int32_t rate = OrderSearchRate(s);
  FftAutocorrelator* fft = scratch.OrderSearchFft();
  OrderSearchLane lanes[kOrderSearchLanes];
  PlannedOrder* of[kOrderSearchLanes];
  int pending = 0;
  const auto flush = [&] {
    if (pending == 1) {
      // One lane alone is faster through the plain recursion.
      OrderSearchLane& l = lanes[0];
      if (s.adaptiveOrder) {
        l.order = SelectOrderFromLags(l.R, l.n, l.K, rate, l.g);
      } else {
        LevinsonDurbin(l.R, l.K, l.g);
        l.order = l.K;
      }
    } else if (s.adaptiveOrder) {
      SelectOrders(lanes, pending, rate, *work_);
    } else {
      LevinsonDurbins(lanes, pending, *work_);
    }
    for (int b = 0; b < pending; ++b) {
      of[b]->order = lanes[b].order;
      of[b]->g = lanes[b].g;
    }
    pending = 0;
  };
  size_t used = 0;
  for (int i = 0; i < count_; ++i) {
    PlannedOrder& p = slots_[static_cast<size_t>(byLimit_[i])];
    // A lane whose limit no other reaches goes alone: the others would have to
    // run on with it, at the cost of four.
    if (pending == 1 && AnalysisOrderLimit(s, p.n) < lanes[0].K) flush();
    int K = 0;
    const double* w = CoefficientInput(s, p.x, p.n, scratch, &K);
    if (!w || used + static_cast<size_t>(K) > room_) continue;  // AnalyseBlock finds them itself
    p.K = K;
    double* g = g_.get() + used;
    used += static_cast<size_t>(K);
    // The lags as AnalyseBlock computes them.
    double* R = R_[pending].get();
    if (s.adaptiveOrder)
      OrderSearchAutocorrelation(w, p.n, K, rate, R, fft);
    else
      Autocorrelate(w, p.n, K, R);
    lanes[pending].n = p.n;
    lanes[pending].K = K;
    lanes[pending].R = R;
    lanes[pending].g = g;
    of[pending] = &p;
    if (++pending == kOrderSearchLanes) flush();
  }
  if (pending > 0) flush();
}
