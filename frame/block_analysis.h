#pragma once
#include <cstdint>
#include <memory>

#include "core/autocorrelation.h"
#include "core/window.h"
#include "frame/block_info.h"

// Encoder settings that steer the analysis of one block.
struct AnalysisSettings {
  int maxOrder = 10;          // -o; also the history length readable before each block
  bool adaptiveOrder = false; // -a
  bool lsbCheck = false;      // -l
  int32_t sampleRate = 44100;
  int bsLevel = 0;            // -g
};

// A block's PARCOR coefficients found ahead of its analysis
// (frame/order_plan.h): for the n samples at x with order limit K, the order
// (the search's choice, or K with a fixed order) and g[0..order-1].
struct PlannedOrder {
  const int32_t* x = nullptr;
  int n = 0;
  int K = 0;
  int order = 0;
  const double* g = nullptr;
};

class AnalysisScratch;

// The windowed samples AnalyseBlock finds the PARCOR coefficients of the n
// samples at x from (with the order search's window, or the Hann window of a
// fixed order), and *K its order limit (the same as AnalyseBlock's, for a
// BlockInfo with room for s.maxOrder coefficients). Null when AnalyseBlock
// finds none: a zero or constant block, or no order. The values stay valid
// until the next use of scratch.
const double* CoefficientInput(const AnalysisSettings& s, const int32_t* x, int n, AnalysisScratch& scratch, int* K);

// The rate argument of the order search (OrderSearchWindow, SelectOrder) under s.
int32_t OrderSearchRate(const AnalysisSettings& s);

// Working memory of the block analysis, allocated once per run.
class AnalysisScratch {
 public:
  // maxOrder: the largest order setting (0..1023); maxBlockLength: the longest
  // block. False when memory cannot be had.
  bool Init(int maxOrder, int maxBlockLength);
  int MaxOrder() const { return maxOrder_; }
  int MaxBlockLength() const { return maxBlock_; }
  // The FFT the order search uses (null below order 100).
  FftAutocorrelator* OrderSearchFft() { return hasFft_ ? &fft_ : nullptr; }

 private:
  friend void AnalyseBlock(const AnalysisSettings&, const int32_t*, int, bool, BlockInfo&, AnalysisScratch&,
                           const PlannedOrder*);
  friend const double* CoefficientInput(const AnalysisSettings&, const int32_t*, int, AnalysisScratch&, int*);
  int maxOrder_ = 0;
  int maxBlock_ = 0;
  std::unique_ptr<int32_t[]> shifted_;  // maxOrder history + maxBlock samples, LSBs removed
  std::unique_ptr<double[]> windowed_;  // maxBlock
  std::unique_ptr<double[]> R_;         // maxOrder + 1
  std::unique_ptr<double[]> g_;         // maxOrder
  std::unique_ptr<int32_t[]> cof_;      // maxOrder
  WindowCache windows_;
  FftAutocorrelator fft_;
  bool hasFft_ = false;
};

// Analyses one block of n samples and fills info: a zero block, a constant
// block (every residual entry holds the value), or a predicted block with its
// shift, order, PARCOR indices and fixed-point values, and residual[0..n-1].
// x has s.maxOrder readable history samples before it (zeros before the first
// frame) and is never modified. raBlock: the first block of a random-access
// frame, predicted without history. info must be allocated for s.maxOrder and
// n; n must not exceed scratch.MaxBlockLength() and s.maxOrder not scratch.MaxOrder().
// planned: the block's coefficients found ahead, taken instead of finding
// them again when they are for this block (x, n and the order limit); they
// are the same.
void AnalyseBlock(const AnalysisSettings& s, const int32_t* x, int n, bool raBlock, BlockInfo& info,
                  AnalysisScratch& scratch, const PlannedOrder* planned = nullptr);

// The highest order the analysis of an n-sample block may choose: the order
// setting, and with adaptive order at most n/8 - 1 (but at least 1), so that
// the order fits the field the block syntax gives it.
int AnalysisOrderLimit(const AnalysisSettings& s, int n);

// Quantizes g[0..P-1] into info (indices and fixed-point values) and makes the
// residual of x[0..n-1] (progressive in a random-access block). When the
// conversion to direct form overflows, the block falls back to coefficients
// that always convert: index -36 (g[1] = -0.9), then 26 (g[2] = 0), then 0,
// at order 1 with adaptive order, else at order P. Returns the order used.
int QuantizeAndFilter(const int32_t* x, int n, int P, const double* g, bool raBlock, bool adaptiveOrder,
                      BlockInfo& info, int32_t* cofScratch);

// True when every sample is 0.
bool DetectZeroBlock(const int32_t* x, int n);
// True when n is 1 or every sample equals the first; *value receives it.
bool DetectConstantBlock(const int32_t* x, int n, int32_t* value);
// Common trailing zero bits of the samples, 0..16 (0 for an all-zero block).
int DetectLsbShift(const int32_t* x, int n);
