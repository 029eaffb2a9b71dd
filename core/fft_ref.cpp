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

// The packed real spectrum of size m from the complex transform `complex`
// of the h = m / 2 pairs; w: e^(-2 pi i k / m) for k <= h / 2.
template <class Transform>
void Forward(double* data, int m, const double* w, Transform&& complex) {
  const int h = m / 2;
  complex(data, h, false);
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

template <class Transform>
void Inverse(double* data, int m, const double* w, Transform&& complex) {
  const int h = m / 2;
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
  complex(data, h, true);
  const double scale = 1.0 / h;
  for (int i = 0; i < m; ++i) data[i] *= scale;
}

// The complex transform of h = 3q entries: the entries 3j + r copied out to
// three arrays of q, their radix-2 transforms Y_r, and entry k + jq of the
// result output j of the radix-3 butterfly of Y_0[k], W^k Y_1[k], W^2k Y_2[k]
// (W = e^(-2 pi i / h), u = e^(-2 pi i / 3); both conjugated for the inverse).
// The inverse runs the other way round: the butterflies of z[k], z[k + q],
// z[k + 2q], output j times conj W^jk into array j at k, then the radix-2
// inverse transforms, whose entries t are the entries 3t + j of the result.
void MixedRadix(double* z, int h, bool inverse, const double* tw) {
  const int q = h / 3;
  const double pi = std::acos(-1.0);
  const double sign = inverse ? -1.0 : 1.0;
  const double s3 = sign * 0.86602540378443864676;  // sin(2 pi / 3)
  std::vector<double> y(2 * static_cast<size_t>(h));
  // Part p (0 real, 1 imaginary) of the outputs: with s = b + c and
  // d = b - c, a + s and a - s/2 -+ i s3 d, i d having the parts (-d_im, d_re).
  const auto butterfly = [&](const double* a, const double* b, const double* c, double* x0, double* x1, double* x2) {
    for (int p = 0; p < 2; ++p) {
      const double s = b[p] + c[p], t = a[p] - 0.5 * s;
      const double e = (p == 0 ? s3 : -s3) * (b[1 - p] - c[1 - p]);
      x0[p] = a[p] + s;
      x1[p] = t + e;
      x2[p] = t - e;
    }
  };
  // v times W^e (conjugated for the inverse), W^e = e^(-2 pi i e / h) written as e = j k.
  const auto twiddle = [&](const double* v, int j, int k, double* out) {
    const double wr = std::cos(2.0 * pi * (j * k) / h), wi = sign * -std::sin(2.0 * pi * (j * k) / h);
    const double r = v[0] * wr - v[1] * wi, i = v[0] * wi + v[1] * wr;
    out[0] = r;
    out[1] = i;
  };
  if (!inverse) {
    for (int r = 0; r < 3; ++r)
      for (int j = 0; j < q; ++j) {
        y[2 * (r * q + j)] = z[2 * (3 * j + r)];
        y[2 * (r * q + j) + 1] = z[2 * (3 * j + r) + 1];
      }
    for (int r = 0; r < 3; ++r) Complex(y.data() + 2 * r * q, q, false, tw);
    for (int k = 0; k < q; ++k) {
      double b[2], c[2];
      twiddle(&y[2 * (q + k)], 1, k, b);
      twiddle(&y[2 * (2 * q + k)], 2, k, c);
      butterfly(&y[2 * k], b, c, z + 2 * k, z + 2 * (q + k), z + 2 * (2 * q + k));
    }
    return;
  }
  for (int k = 0; k < q; ++k) {
    double x1[2], x2[2];
    butterfly(z + 2 * k, z + 2 * (q + k), z + 2 * (2 * q + k), &y[2 * k], x1, x2);
    twiddle(x1, 1, k, &y[2 * (q + k)]);
    twiddle(x2, 2, k, &y[2 * (2 * q + k)]);
  }
  for (int r = 0; r < 3; ++r) Complex(y.data() + 2 * r * q, q, true, tw);
  for (int r = 0; r < 3; ++r)
    for (int t = 0; t < q; ++t) {
      z[2 * (3 * t + r)] = y[2 * (r * q + t)];
      z[2 * (3 * t + r) + 1] = y[2 * (r * q + t) + 1];
    }
}

}  // namespace

void FftAutocorrelateRef(const double* w, int n, int K, double* R) {
  // The smallest of the power of two and the 3 * 2^b at or above n + K.
  int m = 4;
  while (m < n + K) m <<= 1;
  if (m >= 16 && m / 4 * 3 >= n + K) m = m / 4 * 3;
  const bool three = m % 3 == 0;
  const std::vector<double> tw = Twiddles(three ? m / 3 : m);
  std::vector<double> split(static_cast<size_t>(m / 2 + 2));  // e^(-2 pi i k / m), k <= m / 4
  const double pi = std::acos(-1.0);
  for (int k = 0; k <= m / 4; ++k) {
    split[2 * k] = std::cos(2.0 * pi * k / m);
    split[2 * k + 1] = -std::sin(2.0 * pi * k / m);
  }
  const double* sw = three ? split.data() : tw.data() + (m - 2);
  const auto complex = [&](double* z, int h, bool inverse) {
    if (three)
      MixedRadix(z, h, inverse, tw.data());
    else
      Complex(z, h, inverse, tw.data());
  };
  std::vector<double> d(static_cast<size_t>(m), 0.0);
  for (int i = 0; i < n; ++i) d[i] = w[i];
  Forward(d.data(), m, sw, complex);
  d[0] *= d[0];
  d[1] *= d[1];
  for (int k = 1; k < m / 2; ++k) {
    const double re = d[2 * k], im = d[2 * k + 1];
    d[2 * k] = re * re + im * im;
    d[2 * k + 1] = 0.0;
  }
  Inverse(d.data(), m, sw, complex);
  for (int i = 0; i <= K; ++i) R[i] = i < n ? d[i] : 0.0;
}
