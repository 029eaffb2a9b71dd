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

namespace {

// What the analysis makes of a block before its coefficients: its type
// (with the value of a constant block), and for a predicted block the order
// limit and the samples to predict, common zero low bits removed on a copy
// with its history (shift).
struct Preparation {
  int type = kBlockNormal;
  int32_t value = 0;
  int K = 0;
  int shift = 0;
  const int32_t* src = nullptr;
};

// shifted: room for the copy (maxOrder history + maxBlock samples).
Preparation Prepare(const AnalysisSettings& s, const int32_t* x, int n, int coefRoom, int maxOrder, int maxBlock,
                    int32_t* shifted) {
  Preparation p;
  if (n <= 0 || DetectZeroBlock(x, n)) {
    p.type = kBlockZero;
    return p;
  }
  if (DetectConstantBlock(x, n, &p.value)) {
    p.type = kBlockConstant;
    return p;
  }
  // The highest order this block may use.
  int K = AnalysisOrderLimit(s, n);
  if (K > maxOrder) K = maxOrder;
  if (K > coefRoom) K = coefRoom;
  if (n > maxBlock) K = 0;  // no room to analyse: code the samples unpredicted
  p.K = K;
  p.src = x;
  if (s.lsbCheck && n <= maxBlock) {
    p.shift = DetectLsbShift(x, n);
    if (p.shift > 0) {
      int32_t* copy = shifted + K;
      for (int i = -K; i < n; ++i) copy[i] = x[i] >> p.shift;
      p.src = copy;
    }
  }
  return p;
}

// The samples of src windowed into w: with the order search's window, or
// the Hann window of a fixed order.
const double* Windowed(const AnalysisSettings& s, const int32_t* src, int n, WindowCache& windows, double* w) {
  const double* c = windows.Get(s.adaptiveOrder ? OrderSearchWindow(OrderSearchRate(s)) : kWindowHann, n);
  WindowSamples(c, src, n, w);
  return w;
}

}  // namespace

int32_t OrderSearchRate(const AnalysisSettings& s) {
  return (s.sampleRate > 96000 && s.bsLevel == 0) ? 0 : s.sampleRate;
}

const double* CoefficientInput(const AnalysisSettings& s, const int32_t* x, int n, AnalysisScratch& scratch, int* K) {
  const Preparation p =
      Prepare(s, x, n, s.maxOrder, scratch.maxOrder_, scratch.maxBlock_, scratch.shifted_.get());
  *K = p.K;
  if (p.type != kBlockNormal || p.K <= 0) return nullptr;
  return Windowed(s, p.src, n, scratch.windows_, scratch.windowed_.get());
}

void AnalyseBlock(const AnalysisSettings& s, const int32_t* x, int n, bool raBlock, BlockInfo& info,
                  AnalysisScratch& scratch, const PlannedOrder* planned) {
  info.optOrder = 0;
  info.shift = 0;
  info.constValue = 0;
  const Preparation p = Prepare(s, x, n, static_cast<int>(info.quantCoef.size()), scratch.maxOrder_,
                                scratch.maxBlock_, scratch.shifted_.get());
  info.blockType = static_cast<uint8_t>(p.type);
  // Zero and constant blocks need no prediction.
  if (p.type == kBlockZero) {
    Fill(info.residual, n, 0);
    return;
  }
  if (p.type == kBlockConstant) {
    info.constValue = p.value;
    Fill(info.residual, n, p.value);
    return;
  }

  // PARCOR coefficients and the order.
  const int K = p.K;
  int P = 0;
  const double* g = scratch.g_.get();
  if (K > 0) {
    if (planned && planned->g && planned->x == x && planned->n == n && planned->K == K) {
      P = planned->order;
      g = planned->g;
    } else {
      const double* w = Windowed(s, p.src, n, scratch.windows_, scratch.windowed_.get());
      double* R = scratch.R_.get();
      if (!s.adaptiveOrder) {
        Autocorrelate(w, n, K, R);
        LevinsonDurbin(R, K, scratch.g_.get());
        P = K;
      } else {
        P = SelectOrder(w, n, K, OrderSearchRate(s), R, scratch.OrderSearchFft(), scratch.g_.get());
      }
    }
  }

  // Quantized coefficients and the residual.
  P = QuantizeAndFilter(p.src, n, P, g, raBlock, s.adaptiveOrder, info, scratch.cof_.get());

  info.optOrder = static_cast<uint16_t>(P);
  info.shift = static_cast<uint16_t>(p.shift);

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
