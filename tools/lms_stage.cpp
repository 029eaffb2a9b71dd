/*
 * Runs one normalised LMS stage in integer arithmetic: a clamped prediction first, then an update
 * that turns its error into weight changes and refreshes the running energy.
 */
#include "tools/lms_stage.h"

#include "tools/rlslms_arith.h"

int32_t LmsPredict(int n, const int32_t* h, const int32_t* w, const RlsLmsKernels& kernels) {
  const int64_t y = kernels.dot(h, w, n) >> 20;
  const int64_t hi = (int64_t{1} << 27) - 1;
  return static_cast<int32_t>(y < -hi ? -hi : y > hi ? hi : y);
}

int64_t LmsGain(int64_t energy, int mu, int32_t eps) {
  const int64_t c = Mul64(energy >> 7, mu);
  const int64_t limit = (int64_t{1} << 31) - 1;
  // For example, c = 2^33 is 34 bits long, so t = 3 and the divisor becomes 2^30.
  const int t = c > limit ? BitLength64(static_cast<uint64_t>(c)) - 31 : 0;
  if (t > 29) return 0;
  // The product stays within 2^60 in magnitude.
  return Div64(static_cast<int64_t>(eps) * (int64_t{1} << (29 - t)), Add64(c, 1) >> t);
}

int32_t LmsUpdate(int n, const int32_t* h, int32_t* w, int mu, int64_t& energy, int32_t e, int32_t p,
                  const RlsLmsKernels& kernels) {
  const int32_t eps = Wrap32(int64_t{e} - p);
  if (n == 0) return eps;
  kernels.lmsWeights(w, h, n, LmsGain(energy, mu, eps));
  const int64_t newest = e >> 4;
  energy = Add64(Sub64(energy, static_cast<int64_t>(h[0]) * h[0]), newest * newest);
  return eps;
}
