#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "core/autocorrelation.h"
#include "core/window.h"
#include "frame/block_analysis.h"
#include "frame/block_info.h"

// The --best block step: after the ordinary analysis of a predicted block,
// other prediction orders and analysis windows are tried and the one whose
// block is smallest as written is kept. The candidates are a few orders
// around the analysis' own choice, a few fixed orders and, at the best order,
// the other windows; all orders of one window share one autocorrelation and
// one recursion (the coefficients of an order are the first ones of every
// higher order). The analysis' own result is the first candidate and only a
// strictly smaller block replaces it, so the search never makes a block
// larger.

// The coded size in bytes of the block as the lane now describes it.
using BlockSizer = std::function<int64_t()>;

class OrderSearchScratch {
 public:
  // maxOrder: the largest order setting; maxBlockLength: the longest block.
  // False when memory cannot be had.
  bool Init(int maxOrder, int maxBlockLength);

 private:
  friend void SearchBlockOrder(const AnalysisSettings&, const int32_t*, int, bool, BlockInfo&,
                               OrderSearchScratch&, const BlockSizer&);
  int maxOrder_ = 0;
  int maxBlock_ = 0;
  std::unique_ptr<int32_t[]> shifted_;   // history + block, low bits removed
  std::unique_ptr<double[]> windowed_;   // maxBlock
  std::unique_ptr<double[]> R_;          // maxOrder + 1
  std::unique_ptr<double[]> g_;          // maxOrder
  std::unique_ptr<int32_t[]> cof_;       // maxOrder
  std::unique_ptr<int32_t[]> bestCoef_;  // maxOrder: indices of the best candidate
  std::unique_ptr<int32_t[]> bestPar_;   // maxOrder
  std::unique_ptr<int32_t[]> bestRes_;   // maxBlock
  WindowCache windows_;
  FftAutocorrelator fft_;
  bool hasFft_ = false;
};

// info holds AnalyseBlock's result for the n samples at x (s.maxOrder history
// samples readable before them); size() codes the block as info describes it.
// A normal block comes back with the smallest candidate found; zero and
// constant blocks are left as they are.
void SearchBlockOrder(const AnalysisSettings& s, const int32_t* x, int n, bool raBlock, BlockInfo& info,
                      OrderSearchScratch& scratch, const BlockSizer& size);

// The candidate orders for a block whose analysis chose `chosen`, at most
// `limit`, without repeats and without `chosen` itself, ascending. Returns
// their count (at most kMaxOrderCandidates).
constexpr int kMaxOrderCandidates = 16;
int OrderCandidates(int chosen, int limit, int* out);
