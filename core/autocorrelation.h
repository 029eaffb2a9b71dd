#pragma once
#include <memory>

#include "core/fft.h"

// Autocorrelation of a windowed block: R[i] = sum over j = i..n-1 of w[j] * w[j-i],
// with R[i] = 0 for lags i >= n.

// Lag i alone (the order search computes lags one at a time as it needs them).
double AutocorrelationLag(const double* w, int n, int lag);

// R[0..K] in the time domain; the cost is about n (K + 1) products.
void Autocorrelate(const double* w, int n, int K, double* R);

// Plain version, the definition AutocorrelationLag is tested against.
void AutocorrelateRef(const double* w, int n, int K, double* R);

// R[0..K] through the power spectrum of the zero-padded block, for high
// orders: M = the smallest size 2^a or 3 * 2^b at or above n + K
// (RealFft::SizeFor), so the circular products of the transform contain no
// wrapped terms up to lag K.
class FftAutocorrelator {
 public:
  // Room for blocks with n + K up to maxSpan. False when memory cannot be had.
  bool Init(int maxSpan);
  // False (and R untouched) when n + K exceeds the prepared span.
  bool Autocorrelate(const double* w, int n, int K, double* R);

 private:
  RealFft fft_;
  std::unique_ptr<double[]> work_;
  int capacity_ = 0;
};
