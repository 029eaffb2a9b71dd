#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/order_search_lanes.h"
#include "frame/block_analysis.h"
#include "frame/frame_config.h"

// The PARCOR coefficients of many blocks, found before the blocks are
// analysed: the blocks' windows and autocorrelations one by one, then their
// recursions four at a time (SelectOrders for the adaptive order search,
// LevinsonDurbins for a fixed order), which is much faster than one by one.
// The block-switching search analyses many blocks (three signals of a pair at
// every level) and so notes them all here first; AnalyseBlock then takes each
// block's result (At) instead of finding it again. The results are those of
// AnalyseBlock's own recursion, bit for bit, so the order of the work changes
// nothing in the output. Working memory for one unit at a time.
class OrderPlan {
 public:
  // Room for the blocks of every block-switching level of `signals` signals
  // in the frames of cfg (up to 2 MB of coefficients; blocks beyond are
  // analysed one by one). False when memory cannot be had.
  bool Init(const FrameConfig& cfg, int signals);

  // Forgets the blocks noted.
  void Clear() { count_ = 0; }

  // Notes the block of n samples at x (with history as AnalyseBlock needs it);
  // returns its slot, or -1 when the plan is full.
  int Add(const int32_t* x, int n);

  // Finds the coefficients of the blocks noted since Clear, as
  // AnalyseBlock(s, ...) with this scratch would. The samples must not change
  // until the blocks are analysed.
  void Run(const AnalysisSettings& s, AnalysisScratch& scratch);

  // The result for a slot: null when the block has none (no prediction, no
  // room, or the slot is -1).
  const PlannedOrder* At(int slot) const;

 private:
  std::vector<PlannedOrder> slots_;
  std::vector<int> byLimit_;  // slots in the order they are searched
  int count_ = 0;
  std::unique_ptr<double[]> g_;  // the coefficients of all slots
  size_t room_ = 0;
  std::unique_ptr<double[]> R_[kOrderSearchLanes];
  std::unique_ptr<OrderSearchLanesWork> work_;
};
