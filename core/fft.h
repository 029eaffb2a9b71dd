#pragma once
#include <memory>

// Real-input FFT of power-of-two sizes, computed as a complex FFT of half the
// size plus a split step. Twiddle factors are made once, stage by stage for
// the largest size, and serve every smaller size unchanged.
//
// Packed spectrum layout for size m (h = m/2):
//   data[0] = X[0] (real), data[1] = X[h] (real),
//   data[2k], data[2k+1] = Re X[k], Im X[k] for k = 1..h-1,
// where X[k] = sum over t of x[t] e^(-2 pi i k t / m).
class RealFft {
 public:
  // Prepares sizes up to maxSize (rounded up to a power of two, at least 4).
  // False when memory cannot be had.
  bool Init(int maxSize);
  int MaxSize() const { return maxSize_; }

  // In place, m a power of two with 4 <= m <= MaxSize().
  void Forward(double* data, int m) const;
  // Exact inverse of Forward (including the 1/m factor).
  void Inverse(double* data, int m) const;

 private:
  void Complex(double* z, int h, bool inverse) const;

  // Twiddles of a stage of length len (2, 4, ..., maxSize): e^(-2 pi i t / len)
  // for t < len/2, as (re, im) pairs from complex entry len/2 - 1 on.
  const double* Stage(int len) const { return twiddles_.get() + (len - 2); }

  int maxSize_ = 0;
  std::unique_ptr<double[]> twiddles_;
};
