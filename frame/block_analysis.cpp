#include "frame/block_analysis.h"

#include <new>

#include "core/levinson.h"
#include "core/lpc_filter.h"
#include "core/parcor.h"

namespace {

constexpr int kMaxLsbShift = 16;
constexpr int kScanChunk = 64;  // samples tested per early-exit check
constexpr int kFallbackIndex1 = -36;  // quantized g[1] = -0.9
constexpr int kFallbackIndex2 = 26;   // quantized g[2] = 0

template <typename T>
bool Allocate(std::unique_ptr<T[]>& p, size_t n) {
  p.reset(new (std::nothrow) T[n > 0 ? n : 1]);
  return p != nullptr;
}

void Fill(int32_t* e, int n, int32_t v) {
  for (int i = 0; i < n; ++i) e[i] = v;
}

// Residual of the block with the quantized coefficients in info; true when
// the conversion to direct form overflowed (the residual is made either way).
bool Filter(const int32_t* x, int n, int P, bool raBlock, BlockInfo& info, int32_t* cof) {
  if (raBlock) return ComputeResidualRa(x, n, P, info.parcor.data(), info.residual, cof);
  const bool overflow = ParcorToLpc(info.parcor.data(), P, cof);
  ComputeResidual(x, n, P, cof, info.residual);
  return overflow;
}

// Coefficients that always convert: g[1] = -0.9, g[2] = 0, the rest index 0.
void FallbackCoefficients(int P, BlockInfo& info) {
  for (int m = 1; m <= P; ++m) {
    const int32_t a = m == 1 ? kFallbackIndex1 : m == 2 ? kFallbackIndex2 : 0;
    info.quantCoef[m - 1] = a;
    info.parcor[m - 1] = ParcorValue(m, a);
  }
}

}  // namespace

bool AnalysisScratch::Init(int maxOrder, int maxBlockLength) {
  if (maxOrder < 0) maxOrder = 0;
  if (maxOrder > kMaxPredictionOrder) maxOrder = kMaxPredictionOrder;
  if (maxBlockLength < 1) maxBlockLength = 1;
  maxOrder_ = maxBlock_ = 0;
  const size_t order = static_cast<size_t>(maxOrder), block = static_cast<size_t>(maxBlockLength);
  if (!Allocate(shifted_, order + block) || !Allocate(windowed_, block) ||
      !Allocate(R_, order + 1) || !Allocate(g_, order) || !Allocate(cof_, order) ||
      !windows_.Init(maxBlockLength))
    return false;
  // The FFT path serves orders of 100 and more only.
  hasFft_ = maxOrder >= 100;
  if (hasFft_ && !fft_.Init(maxBlockLength + maxOrder)) return false;
  maxOrder_ = maxOrder;
  maxBlock_ = maxBlockLength;
  return true;
}

int QuantizeAndFilter(const int32_t* x, int n, int P, const double* g, bool raBlock, bool adaptiveOrder,
                      BlockInfo& info, int32_t* cofScratch) {
  QuantizeParcor(g, P, info.quantCoef.data(), info.parcor.data());
  if (Filter(x, n, P, raBlock, info, cofScratch)) {
    // The fallback set converts without overflow at every order up to 1023,
    // so the second pass needs no check.
    if (adaptiveOrder) P = 1;
    FallbackCoefficients(P, info);
    Filter(x, n, P, raBlock, info, cofScratch);
  }
  return P;
}

int AnalysisOrderLimit(const AnalysisSettings& s, int n) {
  int K = s.maxOrder;
  if (s.adaptiveOrder) {
    if (K >= (n >> 3)) K = (n >> 3) - 1;
    if (K < 1) K = 1;
  }
  // Never beyond the history the caller provides.
  if (K > s.maxOrder) K = s.maxOrder;
  return K < 0 ? 0 : K;
}

void AnalyseBlock(const AnalysisSettings& s, const int32_t* x, int n, bool raBlock, BlockInfo& info,
                  AnalysisScratch& scratch) {
  info.optOrder = 0;
  info.shift = 0;
  info.constValue = 0;
  int32_t* e = info.residual;
  if (n <= 0) {
    info.blockType = kBlockZero;
    return;
  }
  // Zero and constant blocks need no prediction.
  if (DetectZeroBlock(x, n)) {
    info.blockType = kBlockZero;
    Fill(e, n, 0);
    return;
  }
  int32_t value = 0;
  if (DetectConstantBlock(x, n, &value)) {
    info.blockType = kBlockConstant;
    info.constValue = value;
    Fill(e, n, value);
    return;
  }
  info.blockType = kBlockNormal;

  // The highest order this block may use.
  int K = AnalysisOrderLimit(s, n);
  if (K > scratch.maxOrder_) K = scratch.maxOrder_;
  if (K > static_cast<int>(info.quantCoef.size())) K = static_cast<int>(info.quantCoef.size());
  if (n > scratch.maxBlock_) K = 0;  // no room to analyse: code the samples unpredicted

  // Common zero low bits, removed on a copy with its history.
  const int32_t* src = x;
  int shift = 0;
  if (s.lsbCheck && n <= scratch.maxBlock_) {
    shift = DetectLsbShift(x, n);
    if (shift > 0) {
      int32_t* copy = scratch.shifted_.get() + K;
      for (int i = -K; i < n; ++i) copy[i] = x[i] >> shift;
      src = copy;
    }
  }

  // PARCOR coefficients and the order.
  int P = 0;
  double* g = scratch.g_.get();
  if (K > 0) {
    double* w = scratch.windowed_.get();
    double* R = scratch.R_.get();
    if (!s.adaptiveOrder) {
      const double* c = scratch.windows_.Get(kWindowHann, n);
      WindowSamples(c, src, n, w);
      Autocorrelate(w, n, K, R);
      LevinsonDurbin(R, K, g);
      P = K;
    } else {
      const int32_t r = (s.sampleRate > 96000 && s.bsLevel == 0) ? 0 : s.sampleRate;
      const double* c = scratch.windows_.Get(OrderSearchWindow(r), n);
      WindowSamples(c, src, n, w);
      P = SelectOrder(w, n, K, r, R, scratch.hasFft_ ? &scratch.fft_ : nullptr, g);
    }
  }

  // Quantized coefficients and the residual.
  P = QuantizeAndFilter(src, n, P, g, raBlock, s.adaptiveOrder, info, scratch.cof_.get());

  info.optOrder = static_cast<uint16_t>(P);
  info.shift = static_cast<uint16_t>(shift);

  // The caller's samples were never touched: nothing to undo.
}

bool DetectZeroBlock(const int32_t* x, int n) {
  for (int i0 = 0; i0 < n; i0 += kScanChunk) {
    const int end = n - i0 < kScanChunk ? n : i0 + kScanChunk;
    uint32_t bits = 0;
    for (int i = i0; i < end; ++i) bits |= static_cast<uint32_t>(x[i]);
    if (bits) return false;
  }
  return true;
}

bool DetectConstantBlock(const int32_t* x, int n, int32_t* value) {
  if (n <= 0) return false;
  const uint32_t first = static_cast<uint32_t>(x[0]);
  for (int i0 = 0; i0 < n; i0 += kScanChunk) {
    const int end = n - i0 < kScanChunk ? n : i0 + kScanChunk;
    uint32_t diff = 0;
    for (int i = i0; i < end; ++i) diff |= static_cast<uint32_t>(x[i]) ^ first;
    if (diff) return false;
  }
  *value = x[0];
  return true;
}

int DetectLsbShift(const int32_t* x, int n) {
  uint32_t bits = 0;
  for (int i0 = 0; i0 < n && !(bits & 1u); i0 += kScanChunk) {
    const int end = n - i0 < kScanChunk ? n : i0 + kScanChunk;
    for (int i = i0; i < end; ++i) bits |= static_cast<uint32_t>(x[i]);
  }
  if (bits == 0) return 0;
  int shift = 0;
  while (!(bits & 1u) && shift < kMaxLsbShift) {
    bits >>= 1;
    ++shift;
  }
  return shift;
}
