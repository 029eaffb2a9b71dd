#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// Analysis windows for the autocorrelation of a block.
//   0 Hann, 1 Hamming, 2 rectangular, 3 Blackman, 4 sine,
//   5..8 tapered sine with taper 2^(type-4), 9..12 tapered Hann with taper
//   2^(type-8), 13 and above a one-sided sine taper over the first n/8 samples.
// The encoder uses 0 (fixed order), 6 and 10 (adaptive order).
enum : int { kWindowHann = 0, kWindowTaperedSine4 = 6, kWindowTaperedHann4 = 10 };

// The n window coefficients c[0..n-1] of the given type.
void WindowCoefficients(int n, int type, double* c);

// out[i] = c(i) * x[i] for i = 0..n-1; out may not overlap x.
void ApplyWindow(const int32_t* x, int n, int type, double* out);

// w[i] = c[i] * x[i] for i = 0..n-1 with given coefficients: one rounding
// per value, so every variant gives the same bits.
void WindowSamples(const double* c, const int32_t* x, int n, double* w);

// Window coefficients kept for reuse: a block analysis meets the same few
// (type, length) pairs over and over (one length per block-switching level),
// and computing the cosines anew would cost more than the autocorrelation.
class WindowCache {
 public:
  // Room for windows of up to maxLength samples. False when memory cannot be had.
  bool Init(int maxLength);
  // The coefficients of (type, n), 1 <= n <= the Init length; valid until the
  // next call. Null when n is out of range.
  const double* Get(int type, int n);

 private:
  static constexpr int kEntries = 16;
  struct Entry {
    int type;
    int n;
    size_t offset;
  };
  Entry entries_[kEntries] = {};
  int count_ = 0;
  size_t used_ = 0;
  size_t capacity_ = 0;
  int maxLength_ = 0;
  std::unique_ptr<double[]> arena_;
};
