#pragma once
#include <cstdint>
#include <memory>

// Real-input FFT of power-of-two sizes, computed as a complex FFT of half the
// size plus a split step. Twiddle factors are made once, stage by stage for
// the largest size, and serve every smaller size unchanged; transforms of the
// same largest size share one copy of them in the process (read only), so
// that encoder threads do not each keep their own.
//
// The autocorrelation also runs at the sizes 3 * 2^b, which pad a block far
// less than the next power of two may: the complex FFT of h = 3q entries is
// three radix-2 transforms of q entries (the entries 3j + r, r = 0, 1, 2) and
// one radix-3 pass that combines them.
//
// Packed spectrum layout for size m (h = m/2):
//   data[0] = X[0] (real), data[1] = X[h] (real),
//   data[2k], data[2k+1] = Re X[k], Im X[k] for k = 1..h-1,
// where X[k] = sum over t of x[t] e^(-2 pi i k t / m).
//
// The complex FFT is radix 2, decimation in time. Its stages run block by
// block while a block of them fits the first-level cache, and the results are
// the bits of the plain radix-2 transform (core/fft_ref.cpp): every
// butterfly is computed by the same operations, only their order differs.
class RealFft {
 public:
  // The smallest size 2^a (at least 4) or 3 * 2^b (at least 12) at or above
  // span (0 when there is none below 2^30).
  static int SizeFor(int span);

  // Prepares the sizes of both forms up to SizeFor(maxSize). False when
  // memory cannot be had.
  bool Init(int maxSize);
  int MaxSize() const { return maxSize_; }

  // In place, m a power of two with 4 <= m <= MaxSize().
  void Forward(double* data, int m) const;
  // Exact inverse of Forward (including the 1/m factor).
  void Inverse(double* data, int m) const;

  // The first `lags` values of Inverse(|Forward(x)|^2), x being the n values
  // at w zero-padded to m (n <= m, lags <= m): the circular autocorrelation
  // of x, in R. The bits of the three calls one after the other, but with
  // the passes between them fused, the bit reversals made by the copies and
  // only the outputs needed computed by the last stages. work holds 2m values.
  // m is a size of either form up to MaxSize(); at 3 * 2^b the result has the
  // bits of the plain mixed-radix transform (core/fft_ref.cpp).
  void PowerAutocorrelation(const double* w, int n, int m, int lags, double* work, double* R) const;

 private:
  // Twiddles of a stage of length len (2, 4, ..., maxSize): e^(-2 pi i t / len)
  // for t < len/2, as (re, im) pairs from complex entry len/2 - 1 on.
  const double* Stage(int len) const { return twiddles_ + (len - 2); }
  // Position of complex entry t in the bit-reversed order of h entries.
  uint32_t Reversed(uint32_t t, int h) const { return reversed_[t] >> (reversedShift_ - Log2(h)); }
  static int Log2(int h) { return 31 - __builtin_clz(static_cast<unsigned>(h)); }
  void BitReverse(double* z, int h) const;
  void PowerAutocorrelation3(const double* w, int n, int m, int lags, double* work, double* R) const;

  struct Tables;
  int maxSize_ = 0;
  int reversedShift_ = 0;  // log2 of the entries of reversed_
  std::shared_ptr<const Tables> tables_;
  const double* twiddles_ = nullptr;
  const uint32_t* reversed_ = nullptr;  // bit reversal for 2^reversedShift_ entries
  // Per size m = 6q of the form 3 * 2^b (indexed by log2 q): the radix-3
  // pass's e^(-2 pi i k / 3q) and e^(-2 pi i 2k / 3q) for k < q, then the
  // split's e^(-2 pi i k / m) for k <= 3q / 2, as (re, im) pairs.
  const double* const* radix3_ = nullptr;
};
