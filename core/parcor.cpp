/*
 * Quantizes reflection coefficients to indices and fixed-point values, then builds the direct-form
 * coefficients in place, one order per step. Steps must run from m = 1 upwards, since each reads
 * the m - 1 coefficients the previous one left. ParcorPairsAvx2 takes pairs from the outside first
 * and StepPairs finishes from done + 1.
 */
#include "core/parcor.h"

#include <cmath>

#include "core/parcor_avx2.h"

namespace {

constexpr int64_t kRound = int64_t{1} << (kCoefPrecision - 1);

int32_t ClampIndex(double v) {
  // v is finite and bounded by the callers (|v| <= 64 * (sqrt(2) * sqrt(2) - 1) + 1).
  const double f = std::floor(v);
  if (f < kParcorIndexMin) return kParcorIndexMin;
  if (f > kParcorIndexMax) return kParcorIndexMax;
  return static_cast<int32_t>(f);
}

double Bounded(double g) {
  if (std::isnan(g)) return 0.0;
  if (g < -1.0) return -1.0;
  if (g > 1.0) return 1.0;
  return g;
}

bool Fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

void QuantizeParcor(const double* g, int P, int32_t* a, int32_t* par) {
  const double sqrt2 = std::sqrt(2.0);
  for (int m = 1; m <= P; ++m) {
    const double v = Bounded(g[m - 1]);
    int32_t idx;
    // For v = 0 this is 64 * 0.4142 = 26.5, so index 26; v = 1 gives about 64, which the clamp
    // brings to 63.
    if (m == 1)
      idx = ClampIndex(64.0 * (sqrt2 * std::sqrt(v + 1.0) - 1.0));
    else if (m == 2)
      idx = ClampIndex(64.0 * (sqrt2 * std::sqrt(1.0 - v) - 1.0));
    else
      idx = ClampIndex(64.0 * v);
    a[m - 1] = idx;
    par[m - 1] = ParcorValue(m, idx);
  }
}

namespace {

// Pairs j = from .. m/2 of one step, one at a time.
bool StepPairs(int32_t* cof, int m, int32_t parM, int from) {
  bool overflow = false;
  const int64_t p = parM;
  for (int j = from; j <= m / 2; ++j) {
    const int64_t lo = cof[j - 1];
    const int64_t hi = cof[m - j - 1];
    // Adding half before the arithmetic shift rounds to nearest, ties upwards: with p = 2^19, hi =
    // 3 contributes 2 and hi = -3 contributes -1. Both ends were read beforehand because each
    // update needs the other's old value.
    const int64_t t1 = lo + ((p * hi + kRound) >> kCoefPrecision);
    const int64_t t2 = hi + ((p * lo + kRound) >> kCoefPrecision);
    overflow |= !Fits32(t1) || !Fits32(t2);
    cof[m - j - 1] = Wrap32(t2);
    cof[j - 1] = Wrap32(t1);  // when j == m - j both are the same value
  }
  cof[m - 1] = parM;
  return overflow;
}

}  // namespace

bool ParcorStep(int32_t* cof, int m, int32_t parM) {
  bool overflow = false;
  const int done = ParcorPairsAvx2(cof, m, parM, &overflow);
  // StepPairs stands first because it must run even when the vector part has overflowed: it also
  // stores cof[m - 1], which || would otherwise skip.
  return StepPairs(cof, m, parM, done + 1) || overflow;
}

bool ParcorToLpc(const int32_t* par, int P, int32_t* cof) {
  bool overflow = false;
  for (int m = 1; m <= P; ++m) overflow |= ParcorStep(cof, m, par[m - 1]);
  return overflow;
}

void ParcorToLpcUnflagged(const int32_t* par, int P, int32_t* cof) {
  for (int m = 1; m <= P; ++m) {
    const int done = ParcorPairsAvx2(cof, m, par[m - 1], nullptr);
    StepPairs(cof, m, par[m - 1], done + 1);
  }
}

bool ParcorStepRef(int32_t* cof, int m, int32_t parM) { return StepPairs(cof, m, parM, 1); }

bool ParcorToLpcRef(const int32_t* par, int P, int32_t* cof) {
  bool overflow = false;
  for (int m = 1; m <= P; ++m) overflow |= ParcorStepRef(cof, m, par[m - 1]);
  return overflow;
}
