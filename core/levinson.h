#pragma once
#include <cstdint>
#include <cstring>

class FftAutocorrelator;

// Durbin's recursion from the autocorrelation R[0..K] to the PARCOR
// coefficients g[0..K-1] (g[m-1] = g[m]), with the sign convention that a
// strongly correlated signal gives g[1] near -1. No stability test; once the
// error energy is no longer positive the remaining coefficients are 0.
void LevinsonDurbin(const double* R, int K, double* g);

// Parameters of the adaptive order search for a rate argument r (the sampling
// rate, or 0 for high rates without block switching):
//   r = 0: Hann window, bit weight 60;
//   r <= 48000: tapered sine (taper 4), 34; r <= 96000: tapered Hann (taper 4), 46;
//   above: tapered Hann, 54.
int OrderSearchWindow(int32_t rate);
int OrderSearchWeight(int32_t rate);
// The autocorrelation goes through the FFT for r <= 48000 and K >= 100.
bool OrderSearchUsesFft(int32_t rate, int K);

// Adaptive order: runs the recursion on the block w (n samples, windowed with
// OrderSearchWindow(rate)) up to order K, stopping when |g| exceeds 1, and
// returns the order 0..K of least estimated cost
//   trunc(n * 0.5 log2(E_m) + 0.1 * weight * m)   (E_m > 1, else the log term is 0),
// ties keeping the lower order. g[0..order-1] receive the coefficients.
// R needs room for K+1 values. fft is used when OrderSearchUsesFft says so
// (null, or a span it was not prepared for, falls back to the time domain).
int SelectOrder(const double* w, int n, int K, int32_t rate, double* R, FftAutocorrelator* fft,
                double* g);

// SelectOrder's recursion and choice from the lags R[0..K] (as
// OrderSearchAutocorrelation makes them), the same bits.
int SelectOrderFromLags(const double* R, int n, int K, int32_t rate, double* g);

// The lags R[0..K] of the block w that SelectOrder(w, n, K, rate, R, fft, g)
// works with, all of them: through fft where SelectOrder would use it, else
// lag by lag in the time domain (SelectOrder computes these only as far as it
// gets). K is clamped as there.
void OrderSearchAutocorrelation(const double* w, int n, int K, int32_t rate, double* R, FftAutocorrelator* fft);

// The estimated cost of the order search for a block of n samples with error
// energy e and coefBits for the coefficients: trunc(n * 0.5 log2(e) + coefBits)
// (the log term 0 for e <= 1), saturated to 32 bits.
int32_t OrderSearchCost(int n, double e, double coefBits);

// lower[i] <= log2(1 + i / 2^kBits): the library's value two steps down
// (it is within one unit in the last place).
struct Log2LowerBounds {
  static constexpr int kBits = 8;
  static constexpr int kEntries = 1 << kBits;
  Log2LowerBounds();
  double lower[kEntries];
};
extern const Log2LowerBounds kLog2LowerBounds;

// False only when OrderSearchCost(n, e, coefBits) is certainly not below
// `best` (n > 0, coefBits >= 0): a lower bound of the cost from e's exponent
// and a table of lower bounds of log2 over its leading mantissa bits, with a
// margin for every rounding, so that the search computes the logarithm only
// for the orders that may become the best.
inline bool OrderSearchCostMayBeBelow(int n, double e, double coefBits, int32_t best) {
  uint64_t bits;
  std::memcpy(&bits, &e, sizeof bits);
  const int exponent = static_cast<int>(bits >> 52);  // e > 1: sign bit 0
  // Only finite e > 1 with a normal exponent; everything else is worked out.
  if (!(e > 1.0) || exponent >= 0x7ff) return true;
  const int index = static_cast<int>((bits >> (52 - Log2LowerBounds::kBits)) & (Log2LowerBounds::kEntries - 1));
  const double log2Lower = (exponent - 1023) + kLog2LowerBounds.lower[index];
  // The cost is trunc(n * (0.5 log2 e) + coefBits) with both terms >= 0, so
  // at least best when that sum is; the sum's roundings (a few units of 1e-16
  // of it) and the logarithm's are far inside the margin of one bit plus 1e-9.
  const double lower = n * (0.5 * log2Lower) + coefBits;
  return lower - (1.0 + 1e-9 * lower) < static_cast<double>(best);
}

// Plain versions (the predictor updated pairwise in place), the definition the
// fast ones are tested against bit for bit.
void LevinsonDurbinRef(const double* R, int K, double* g);
int SelectOrderRef(const double* w, int n, int K, int32_t rate, double* R, FftAutocorrelator* fft, double* g);
// SelectOrderRef's recursion and choice from given lags R[0..K] (any values).
int SelectOrderFromLagsRef(const double* R, int n, int K, int32_t rate, double* g);
