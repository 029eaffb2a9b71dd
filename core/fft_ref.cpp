#include "core/fft_ref.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Twiddles of every stage up to size m: e^(-2 pi i t / len) for t < len/2
// from entry len - 2 on.
std::vector<double> Twiddles(int m) {
  std::vector<double> tw(2 * static_cast<size_t>(m));
  const double pi = std::acos(-1.0);
  for (int len = 2; len <= m; len <<= 1)
    for (int t = 0; t < len / 2; ++t) {
      tw[len - 2 + 2 * t] = std::cos(2.0 * pi * t / len);
      tw[len - 2 + 2 * t + 1] = -std::sin(2.0 * pi * t / len);
    }
  return tw;
}

void Complex(double* z, int h, bool inverse, const double* tw) {
  for (int i = 1, j = 0; i < h; ++i) {
    int bit = h >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
    if (i < j) {
      std::swap(z[2 * i], z[2 * j]);
      std::swap(z[2 * i + 1], z[2 * j + 1]);
    }
  }
  for (int base = 0; base < h; base += 2) {
    double* a = z + 2 * base;
    const double br = a[2], bi = a[3];
    a[2] = a[0] - br;
    a[3] = a[1] - bi;
    a[0] += br;
    a[1] += bi;
  }
  const double sign = inverse ? -1.0 : 1.0;
  for (int len = 4; len <= h; len <<= 1) {
    const int half = len / 2;
    const double* w = tw + (len - 2);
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

void Forward(double* data, int m, const double* tw) {
  const int h = m / 2;
  Complex(data, h, false, tw);
  const double* w = tw + (m - 2);
  const double r0 = data[0], i0 = data[1];
  data[0] = r0 + i0;
  data[1] = r0 - i0;
  for (int k = 1; k <= h / 2; ++k) {
    const int q = h - k;
    const double zr = data[2 * k], zi = data[2 * k + 1];
    const double yr = data[2 * q], yi = data[2 * q + 1];
    const double er = 0.5 * (zr + yr), ei = 0.5 * (zi - yi);
    const double orr = 0.5 * (zi + yi), oi = -0.5 * (zr - yr);
    const double wr = w[2 * k], wi = w[2 * k + 1];
    const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
    data[2 * k] = er + tr;
    data[2 * k + 1] = ei + ti;
    data[2 * q] = er - tr;
    data[2 * q + 1] = -(ei - ti);
  }
}

void Inverse(double* data, int m, const double* tw) {
  const int h = m / 2;
  const double* w = tw + (m - 2);
  const double x0 = data[0], xh = data[1];
  data[0] = 0.5 * (x0 + xh);
  data[1] = 0.5 * (x0 - xh);
  for (int k = 1; k <= h / 2; ++k) {
    const int q = h - k;
    const double ar = data[2 * k], ai = data[2 * k + 1];
    const double br = data[2 * q], bi = data[2 * q + 1];
    const double er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
    const double dr = 0.5 * (ar - br), di = 0.5 * (ai + bi);
    const double wr = w[2 * k], wi = -w[2 * k + 1];
    const double orr = dr * wr - di * wi, oi = dr * wi + di * wr;
    data[2 * k] = er - oi;
    data[2 * k + 1] = ei + orr;
    data[2 * q] = er + oi;
    data[2 * q + 1] = -ei + orr;
  }
  Complex(data, h, true, tw);
  const double scale = 1.0 / h;
  for (int i = 0; i < m; ++i) data[i] *= scale;
}

}  // namespace

void FftAutocorrelateRef(const double* w, int n, int K, double* R) {
  int m = 4;
  while (m < n + K) m <<= 1;
  const std::vector<double> tw = Twiddles(m);
  std::vector<double> d(static_cast<size_t>(m), 0.0);
  for (int i = 0; i < n; ++i) d[i] = w[i];
  Forward(d.data(), m, tw.data());
  d[0] *= d[0];
  d[1] *= d[1];
  for (int k = 1; k < m / 2; ++k) {
    const double re = d[2 * k], im = d[2 * k + 1];
    d[2 * k] = re * re + im * im;
    d[2 * k + 1] = 0.0;
  }
  Inverse(d.data(), m, tw.data());
  for (int i = 0; i <= K; ++i) R[i] = i < n ? d[i] : 0.0;
}
