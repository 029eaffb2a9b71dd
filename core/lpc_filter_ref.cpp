/*
 * Scalar prediction filters: the residual adds the rounded prediction to each sample and synthesis
 * subtracts it again, so they invert each other modulo 2^32.
 */
#include "core/lpc_filter.h"

#include "core/parcor_table.h"

namespace {

constexpr uint64_t kRound = uint64_t{1} << (kCoefPrecision - 1);

// Needs P readable samples before x; the sum is unsigned so that overflow wraps.
uint64_t Prediction(const int32_t* x, int i, int P, const int32_t* cof) {
  uint64_t s = kRound;
  for (int j = 1; j <= P; ++j)
    s += static_cast<uint64_t>(static_cast<int64_t>(cof[j - 1]) * x[i - j]);
  return s;
}

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

void ComputeResidualRef(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  for (int i = 0; i < n; ++i) {
    const int64_t s = static_cast<int64_t>(Prediction(x, i, P, cof));
    e[i] = Wrap32(x[i] + (s >> kCoefPrecision));
  }
}

void SynthesizeRef(int32_t* x, int n, int P, const int32_t* cof) {
  // Ascending order matters: each prediction reads samples already restored in place.
  for (int i = 0; i < n; ++i) {
    const int64_t s = static_cast<int64_t>(Prediction(x, i, P, cof));
    x[i] = Wrap32(x[i] - (s >> kCoefPrecision));
  }
}
