/*
 * Compares and checks parameter sets, maps LMS orders and step sizes to table codes, and picks a
 * preset by mode and sampling-rate class.
 */
#include "tools/rlslms_params.h"

#include "tools/rlslms_tables.h"

bool operator==(const RlsLmsParams& a, const RlsLmsParams& b) {
  if (a.stageCount != b.stageCount || a.lambdaRa != b.lambdaRa || a.lambdaNormal != b.lambdaNormal ||
      a.sigma != b.sigma)
    return false;
  // Compares every slot, even those past stageCount, so sets differing only there count as
  // unequal.
  for (int k = 0; k < kRlsLmsMaxStages; ++k)
    if (a.order[k] != b.order[k] || a.mu[k] != b.mu[k]) return false;
  return true;
}

bool RlsLmsParamsValid(const RlsLmsParams& p) {
  if (p.order[0] != 1 || p.order[1] < 0 || p.order[1] > kRlsMaxOrder || p.order[1] % 2 != 0) return false;
  // The empty set (before any set is known) or 2..9 stages.
  if (p.stageCount == 0) return p.order[1] == 0;
  if (p.stageCount < 2 || p.stageCount > kRlsLmsMaxStages) return false;
  for (int k = 2; k < p.stageCount; ++k)
    if (p.order[k] < 0 || p.order[k] > kLmsMaxOrder) return false;
  return true;
}

int LmsOrderCode(int order) {
  // Rounds up to the nearest entry as long as the table ascends; the search stops at code 30.
  for (int c = 0; c < 31; ++c)
    if (LmsOrderTable[c] >= order) return c;
  return 30;
}

int LmsMuCode(int mu) {
  for (int c = 0; c < 32; ++c)
    if (LmsMuTable[c] >= mu) return c;
  return 31;
}

int RlsLmsRateClass(int64_t sampleRate) {
  if (sampleRate < 0) return 0;
  // 44100 gives 0, 96000 gives 2 >> 1 = 1, 192000 gives 4 >> 1 = 2.
  const int64_t c = (sampleRate / 48000) >> 1;
  return c > 2 ? 2 : static_cast<int>(c);
}

RlsLmsParams RlsLmsLoadParams(int mode, int rateClass) {
  if (mode > kRlsLmsModes) mode = kRlsLmsModes;
  if (mode < 1) mode = 1;
  if (rateClass < 0) rateClass = 0;
  if (rateClass >= kRlsLmsRateClasses) rateClass = kRlsLmsRateClasses - 1;
  return RlsLmsModeTable[rateClass][mode - 1];
}
