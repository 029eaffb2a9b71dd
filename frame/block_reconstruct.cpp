#include "frame/block_reconstruct.h"

#include <algorithm>
#include <cstring>

#include "core/lpc_filter.h"
#include "core/parcor.h"
#include "tools/ltp_filter.h"

namespace {

// A zero or constant block's samples; false for a normal block.
bool FillShortBlock(const BlockInfo& info, int32_t* x, int n) {
  if (info.blockType == kBlockNormal) return false;
  std::fill(x, x + n, info.blockType == kBlockConstant ? info.constValue : 0);
  return true;
}

}  // namespace

void ReconstructBlock(const BlockInfo& info, int32_t* x, int n, bool raBlock, int32_t* cof,
                      int32_t* saved, const int32_t* lpc) {
  if (FillShortBlock(info, x, n)) return;
  const int order = info.optOrder;
  const int shift = info.shift;
  // With an LSB shift the filter works on the shifted signal, history included.
  const bool shiftHistory = shift > 0 && !raBlock && order > 0;
  if (shiftHistory) {
    std::memcpy(saved, x - order, sizeof(int32_t) * order);
    for (int j = 1; j <= order; ++j) x[-j] >>= shift;
  }
  if (info.residual != x) std::memcpy(x, info.residual, sizeof(int32_t) * n);
  // Long-term prediction is undone on the residual at x, before short-term
  // synthesis. It reads nothing before x: earlier samples count as zero.
  UndoLongTermPrediction(info, x, n);
  if (raBlock) {
    SynthesizeRa(x, n, order, info.parcor.data(), cof);
  } else {
    if (!lpc) {
      ParcorToLpcUnflagged(info.parcor.data(), order, cof);
      lpc = cof;
    }
    Synthesize(x, n, order, lpc);
  }
  if (shiftHistory) std::memcpy(x - order, saved, sizeof(int32_t) * order);
  if (shift > 0)
    for (int i = 0; i < n; ++i) x[i] = static_cast<int32_t>(static_cast<uint32_t>(x[i]) << shift);
}

void UndoLongTermPrediction(const BlockInfo& info, int32_t* x, int n) {
  if (!info.ltp.ltpEnabled) return;
  int32_t c[kLtpTaps];
  LtpCoefficients(info.ltp, c);
  LtpSynthesize(x, n, LtpLag(info.ltp, info.optOrder), c);
}

void ReconstructRlsLmsInput(const BlockInfo& info, int32_t* x, int n) {
  if (FillShortBlock(info, x, n)) return;
  if (info.residual != x) std::memcpy(x, info.residual, sizeof(int32_t) * n);
  UndoLongTermPrediction(info, x, n);
}
