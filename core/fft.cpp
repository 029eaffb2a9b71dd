#include "core/fft.h"

#include <cmath>
#include <new>
#include <utility>

#include "core/isa.h"

bool RealFft::Init(int maxSize) {
  int size = 4;
  while (size < maxSize) {
    if (size > (1 << 29)) return false;
    size <<= 1;
  }
  if (size == maxSize_) return true;
  twiddles_.reset(new (std::nothrow) double[2 * static_cast<size_t>(size)]);
  if (!twiddles_) {
    maxSize_ = 0;
    return false;
  }
  const double pi = std::acos(-1.0);
  for (int len = 2; len <= size; len <<= 1) {
    double* w = twiddles_.get() + (len - 2);
    for (int t = 0; t < len / 2; ++t) {
      w[2 * t] = std::cos(2.0 * pi * t / len);
      w[2 * t + 1] = -std::sin(2.0 * pi * t / len);
    }
  }
  maxSize_ = size;
  return true;
}

namespace {

// Radix-2 decimation in time over h interleaved complex values.
// Forward uses e^(-i...), inverse e^(+i...) without scaling. The twiddles of
// the stage of length len start at twiddles + (len - 2) (RealFft::Stage).
ORVANE_KERNEL_BODY void ComplexFftBody(double* z, int h, bool inverse, const double* twiddles) {
  for (int i = 1, j = 0; i < h; ++i) {
    int bit = h >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
    if (i < j) {
      std::swap(z[2 * i], z[2 * j]);
      std::swap(z[2 * i + 1], z[2 * j + 1]);
    }
  }
  // Length 2: the twiddle is 1.
  for (int base = 0; base < h; base += 2) {
    double* a = z + 2 * base;
    const double br = a[2], bi = a[3];
    a[2] = a[0] - br;
    a[3] = a[1] - bi;
    a[0] += br;
    a[1] += bi;
  }
  const double sign = inverse ? -1.0 : 1.0;  // the inverse uses the conjugates
  for (int len = 4; len <= h; len <<= 1) {
    const int half = len / 2;
    const double* w = twiddles + (len - 2);
    for (int base = 0; base < h; base += len) {
      double* a = z + 2 * base;
      double* b = a + 2 * half;
      for (int t = 0; t < half; ++t) {
        const double wr = w[2 * t];
        const double wi = sign * w[2 * t + 1];
        const double br = b[2 * t] * wr - b[2 * t + 1] * wi;
        const double bi = b[2 * t] * wi + b[2 * t + 1] * wr;
        b[2 * t] = a[2 * t] - br;
        b[2 * t + 1] = a[2 * t + 1] - bi;
        a[2 * t] += br;
        a[2 * t + 1] += bi;
      }
    }
  }
}

void ComplexFftPortable(double* z, int h, bool inverse, const double* twiddles) {
  ComplexFftBody(z, h, inverse, twiddles);
}

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 void ComplexFftAvx2(double* z, int h, bool inverse, const double* twiddles) {
  ComplexFftBody(z, h, inverse, twiddles);
}
#endif

}  // namespace

void RealFft::Complex(double* z, int h, bool inverse) const {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return ComplexFftAvx2(z, h, inverse, twiddles_.get());
#endif
  ComplexFftPortable(z, h, inverse, twiddles_.get());
}

// With z[t] = x[2t] + i x[2t+1] and Z its FFT of size h: the spectra of the
// even and odd samples are E[k] = (Z[k] + conj Z[h-k]) / 2 and
// O[k] = (Z[k] - conj Z[h-k]) / 2i, and X[k] = E[k] + W^k O[k], W = e^(-2 pi i/m).
void RealFft::Forward(double* data, int m) const {
  const int h = m / 2;
  Complex(data, h, false);
  const double* w = Stage(m);  // W^k = e^(-2 pi i k / m)
  const double r0 = data[0], i0 = data[1];
  data[0] = r0 + i0;
  data[1] = r0 - i0;
  for (int k = 1; k <= h / 2; ++k) {
    const int q = h - k;
    const double zr = data[2 * k], zi = data[2 * k + 1];
    const double yr = data[2 * q], yi = data[2 * q + 1];
    const double er = 0.5 * (zr + yr), ei = 0.5 * (zi - yi);  // E[k]
    const double orr = 0.5 * (zi + yi), oi = -0.5 * (zr - yr);  // O[k]
    const double wr = w[2 * k], wi = w[2 * k + 1];
    const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;  // W^k O[k]
    data[2 * k] = er + tr;
    data[2 * k + 1] = ei + ti;
    // X[h-k] = conj(E[k]) - conj(W^k O[k]) (the same identities at h-k)
    data[2 * q] = er - tr;
    data[2 * q + 1] = -(ei - ti);
  }
}

// E[k] = (X[k] + conj X[h-k]) / 2, O[k] = (X[k] - conj X[h-k]) / (2 W^k),
// Z[k] = E[k] + i O[k]; then the inverse complex FFT gives x in pairs.
void RealFft::Inverse(double* data, int m) const {
  const int h = m / 2;
  const double* w = Stage(m);
  const double x0 = data[0], xh = data[1];
  data[0] = 0.5 * (x0 + xh);
  data[1] = 0.5 * (x0 - xh);
  for (int k = 1; k <= h / 2; ++k) {
    const int q = h - k;
    const double ar = data[2 * k], ai = data[2 * k + 1];
    const double br = data[2 * q], bi = data[2 * q + 1];
    const double er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
    const double dr = 0.5 * (ar - br), di = 0.5 * (ai + bi);  // (X[k] - conj X[h-k]) / 2
    const double wr = w[2 * k], wi = -w[2 * k + 1];  // 1 / W^k = e^(+2 pi i k/m)
    const double orr = dr * wr - di * wi, oi = dr * wi + di * wr;
    // Z[k] = E + i O; Z[h-k] = conj(E[k]) + i conj(O[k])
    data[2 * k] = er - oi;
    data[2 * k + 1] = ei + orr;
    data[2 * q] = er + oi;
    data[2 * q + 1] = -ei + orr;
  }
  Complex(data, h, true);
  const double scale = 1.0 / h;
  for (int i = 0; i < m; ++i) data[i] *= scale;
}
