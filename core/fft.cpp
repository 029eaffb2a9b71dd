#include "core/fft.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "core/fft_avx2.h"
#include "core/fft_passes.h"
#include "core/isa.h"

// The twiddles and the bit reversal for one largest size, with the tables of
// the sizes 3 * 2^b up to it, made once and then only read.
struct RealFft::Tables {
  std::unique_ptr<double[]> twiddles;
  std::unique_ptr<uint32_t[]> reversed;
  std::unique_ptr<double[]> mixed;
  const double* radix3[32] = {};
};

namespace {

// The tables of size 2^log2 (h = size / 2 reversal entries).
void MakeTables(int size, int log2h, double* twiddles, uint32_t* reversed) {
  const double pi = std::acos(-1.0);
  for (int len = 2; len <= size; len <<= 1) {
    double* w = twiddles + (len - 2);
    for (int t = 0; t < len / 2; ++t) {
      w[2 * t] = std::cos(2.0 * pi * t / len);
      w[2 * t + 1] = -std::sin(2.0 * pi * t / len);
    }
  }
  const int h = size / 2;
  reversed[0] = 0;
  for (int t = 1; t < h; ++t)
    reversed[t] = (reversed[t >> 1] >> 1) | (static_cast<uint32_t>(t & 1) << (log2h - 1));
}

// Values of the tables of size m = 6q (RealFft::radix3_).
size_t Radix3Values(int q) { return 7 * static_cast<size_t>(q) + 2; }

void MakeRadix3Tables(int q, double* d) {
  const double pi = std::acos(-1.0);
  const int h = 3 * q, m = 6 * q;
  for (int k = 0; k < q; ++k) {
    d[2 * k] = std::cos(2.0 * pi * k / h);
    d[2 * k + 1] = -std::sin(2.0 * pi * k / h);
    d[2 * q + 2 * k] = std::cos(2.0 * pi * (2 * k) / h);
    d[2 * q + 2 * k + 1] = -std::sin(2.0 * pi * (2 * k) / h);
  }
  double* w = d + 4 * q;
  for (int k = 0; k <= h / 2; ++k) {
    w[2 * k] = std::cos(2.0 * pi * k / m);
    w[2 * k + 1] = -std::sin(2.0 * pi * k / m);
  }
}

}  // namespace

int RealFft::SizeFor(int span) {
  int p = 4;
  while (p < span) {
    if (p > (1 << 29)) return 0;
    p <<= 1;
  }
  const int three = p / 4 * 3;  // the one size 3 * 2^b between p / 2 and p
  return p >= 16 && three >= span ? three : p;
}

bool RealFft::Init(int maxSize) {
  const int top = SizeFor(maxSize);
  if (top == 0) return false;
  if (top == maxSize_) return true;
  maxSize_ = 0;
  tables_.reset();
  twiddles_ = nullptr;
  reversed_ = nullptr;
  radix3_ = nullptr;
  // The largest size of each form up to top.
  const bool three = (top & (top - 1)) != 0;
  const int size = three ? top / 3 * 2 : top;
  const int size3 = three ? top : top / 4 * 3;  // below 12: none
  const int h = size / 2;
  const int log2h = Log2(h);
  // One set of tables per largest size while any transform uses it.
  static std::mutex m;
  static std::weak_ptr<const Tables> shared[2][32];
  std::lock_guard<std::mutex> lock(m);
  std::shared_ptr<const Tables> t = shared[three][log2h].lock();
  if (!t) {
    try {
      std::shared_ptr<Tables> made = std::make_shared<Tables>();
      made->twiddles.reset(new (std::nothrow) double[2 * static_cast<size_t>(size)]);
      made->reversed.reset(new (std::nothrow) uint32_t[static_cast<size_t>(h)]);
      size_t values = 0;
      for (int q = 2; 6 * q <= size3; q <<= 1) values += Radix3Values(q);
      made->mixed.reset(new (std::nothrow) double[values > 0 ? values : 1]);
      if (!made->twiddles || !made->reversed || !made->mixed) return false;
      MakeTables(size, log2h, made->twiddles.get(), made->reversed.get());
      double* d = made->mixed.get();
      for (int q = 2; 6 * q <= size3; q <<= 1) {
        MakeRadix3Tables(q, d);
        made->radix3[Log2(q)] = d;
        d += Radix3Values(q);
      }
      t = made;
      shared[three][log2h] = t;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  tables_ = t;
  twiddles_ = t->twiddles.get();
  reversed_ = t->reversed.get();
  radix3_ = t->radix3;
  reversedShift_ = log2h;
  maxSize_ = top;
  return true;
}

namespace {

struct Complex {
  double re, im;
};

// With z[t] = x[2t] + i x[2t+1] and Z its FFT of size h: the spectra of the
// even and odd samples are E[k] = (Z[k] + conj Z[h-k]) / 2 and
// O[k] = (Z[k] - conj Z[h-k]) / 2i, and X[k] = E[k] + W^k O[k], W = e^(-2 pi i/m);
// X[h-k] = conj(E[k]) - conj(W^k O[k]). Pair k of the split (1 <= k <= h/2).
inline void Split(Complex z, Complex y, double wr, double wi, Complex* xk, Complex* xq) {
  const double er = 0.5 * (z.re + y.re), ei = 0.5 * (z.im - y.im);   // E[k]
  const double orr = 0.5 * (z.im + y.im), oi = -0.5 * (z.re - y.re);  // O[k]
  const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;      // W^k O[k]
  *xk = {er + tr, ei + ti};
  *xq = {er - tr, -(ei - ti)};
}

// The way back for pair k: E[k] = (X[k] + conj X[h-k]) / 2,
// O[k] = (X[k] - conj X[h-k]) / (2 W^k), Z[k] = E[k] + i O[k] and
// Z[h-k] = conj(E[k]) + i conj(O[k]); wr, wi are the parts of 1 / W^k.
inline void Unsplit(Complex a, Complex b, double wr, double wi, Complex* zk, Complex* zq) {
  const double er = 0.5 * (a.re + b.re), ei = 0.5 * (a.im - b.im);
  const double dr = 0.5 * (a.re - b.re), di = 0.5 * (a.im + b.im);  // (X[k] - conj X[h-k]) / 2
  const double orr = dr * wr - di * wi, oi = dr * wi + di * wr;
  *zk = {er - oi, ei + orr};
  *zq = {er + oi, -ei + orr};
}

inline Complex At(const double* d, int k) { return {d[2 * k], d[2 * k + 1]}; }
inline void Put(double* d, int k, Complex v) {
  d[2 * k] = v.re;
  d[2 * k + 1] = v.im;
}

// |v|^2 as a spectrum entry with imaginary part 0.
inline Complex Power(Complex v) { return {v.re * v.re + v.im * v.im, 0.0}; }


}  // namespace

void RealFft::BitReverse(double* z, int h) const {
  for (int i = 1; i < h; ++i) {
    const int j = static_cast<int>(Reversed(static_cast<uint32_t>(i), h));
    if (i < j) {
      std::swap(z[2 * i], z[2 * j]);
      std::swap(z[2 * i + 1], z[2 * j + 1]);
    }
  }
}

void RealFft::Forward(double* data, int m) const {
  const int h = m / 2;
  BitReverse(data, h);
  FftStages(data, h, false, twiddles_, h);
  const double* w = Stage(m);  // W^k = e^(-2 pi i k / m)
  const double r0 = data[0], i0 = data[1];
  data[0] = r0 + i0;
  data[1] = r0 - i0;
  for (int k = 1; k <= h / 2; ++k) {
    const int q = h - k;
    Complex xk, xq;
    Split(At(data, k), At(data, q), w[2 * k], w[2 * k + 1], &xk, &xq);
    Put(data, k, xk);
    Put(data, q, xq);  // k == q at h/2: this one stays
  }
}

void RealFft::Inverse(double* data, int m) const {
  const int h = m / 2;
  const double* w = Stage(m);
  const double x0 = data[0], xh = data[1];
  data[0] = 0.5 * (x0 + xh);
  data[1] = 0.5 * (x0 - xh);
  for (int k = 1; k <= h / 2; ++k) {
    const int q = h - k;
    Complex zk, zq;
    Unsplit(At(data, k), At(data, q), w[2 * k], -w[2 * k + 1], &zk, &zq);
    Put(data, k, zk);
    Put(data, q, zq);
  }
  BitReverse(data, h);
  FftStages(data, h, true, twiddles_, h);
  const double scale = 1.0 / h;
  for (int i = 0; i < m; ++i) data[i] *= scale;
}

namespace {

// The n values at x as complex pairs z[t] = x[2t] + i x[2t+1], zero-padded,
// gathered into a[p] = z[from(p)] for p < count (so that the writes run in
// order).
template <class From>
inline void GatherPairs(const double* x, int n, double* a, int count, From&& from) {
  const uint32_t pairs = static_cast<uint32_t>(n / 2);  // whole pairs x[2t], x[2t+1]
  for (int p = 0; p < count; ++p) {
    const uint32_t t = from(p);
    if (t < pairs) {
      a[2 * p] = x[2 * t];
      a[2 * p + 1] = x[2 * t + 1];
    } else {
      a[2 * p] = 2 * t < static_cast<uint32_t>(n) ? x[2 * t] : 0.0;
      a[2 * p + 1] = 0.0;
    }
  }
}

// Split, power spectrum and the inverse's first step of the pairs k, h - k
// from k = `from` on, from the transform a into b at the positions at(k) the
// inverse stages want; w the split's twiddles.
template <class Pos>
inline void PowerPairsFrom(const double* a, double* b, const double* w, int h, int from, Pos&& at) {
  for (int k = from; k <= h / 2; ++k) {
    const int q = h - k;
    Complex xk, xq;
    Split(At(a, k), At(a, q), w[2 * k], w[2 * k + 1], &xk, &xq);
    if (k == q) xk = xq;
    const Complex pk = Power(xk), pq = Power(xq);
    Complex zk, zq;
    Unsplit(pk, pq, w[2 * k], -w[2 * k + 1], &zk, &zq);
    if (k == q) zk = zq;
    Put(b, at(k), zk);
    Put(b, at(q), zq);
  }
}

// The pair 0, h of the same: X[0] and X[h] from the packed a[0], a[1].
inline void PowerPairZero(const double* a, double* b) {
  const double r0 = a[0], i0 = a[1];
  const double x0 = r0 + i0, xh = r0 - i0;
  const double p0 = x0 * x0, ph = xh * xh;
  b[0] = 0.5 * (p0 + ph);
  b[1] = 0.5 * (p0 - ph);
}

}  // namespace

void RealFft::PowerAutocorrelation(const double* x, int n, int m, int lags, double* work, double* R) const {
  if (m & (m - 1)) return PowerAutocorrelation3(x, n, m, lags, work, R);
  const int h = m / 2;
  double* a = work;      // the transform of x
  double* b = work + m;  // the power spectrum's way back
  // x as complex pairs, in bit-reversed order.
  GatherPairs(x, n, a, h, [&](int p) { return Reversed(static_cast<uint32_t>(p), h); });
  FftStages(a, h, false, twiddles_, h);

  // Split, power spectrum and the inverse's first step, pair by pair, into b
  // in bit-reversed order for the inverse stages.
  const double* w = Stage(m);
  PowerPairZero(a, b);
  const int k = FftPowerPairsAvx2(a, b, w, reversed_, reversedShift_ - Log2(h), h);
  PowerPairsFrom(a, b, w, h, k, [&](int i) { return static_cast<int>(Reversed(static_cast<uint32_t>(i), h)); });
  FftStages(b, h, true, twiddles_, (lags + 1) / 2);
  const double scale = 1.0 / h;
  for (int i = 0; i < lags; ++i) R[i] = b[i] * scale;
}

// h = 3q: the complex entries 3j + r in the three thirds r of the array, each
// in bit-reversed order of j, go through the radix-2 stages to the three
// transforms of q entries, which the radix-3 pass combines. The way back
// starts with the radix-3 pass on the spectrum in natural order, and its
// radix-2 stages end with the entries 3t + r of the result in third r.
void RealFft::PowerAutocorrelation3(const double* x, int n, int m, int lags, double* work, double* R) const {
  const int h = m / 2, q = h / 3;
  const int shift = reversedShift_ - Log2(q);
  const double* w3 = radix3_[Log2(q)];
  double* a = work;
  double* b = work + m;
  // The pairs z[t] = x[2t] + i x[2t+1] (zero from t = n / 2 on) into the
  // thirds t mod 3, scattered to the bit-reversed positions of t / 3: the
  // reads run in order and where x ends needs no test per entry.
  const uint32_t* rev = reversed_;  // a local: the stores below cannot change it
  const int pairs = n / 2;
  for (int r = 0; r < 3; ++r) {
    double* d = a + 2 * r * q;
    const int full = pairs > r ? (pairs - r + 2) / 3 : 0;  // the j with 3j + r < pairs
    for (int j = 0; j < full; ++j) std::memcpy(d + 2 * (rev[j] >> shift), x + 2 * (3 * j + r), 2 * sizeof(double));
    for (int j = full; j < q; ++j) {
      const uint32_t p = rev[j] >> shift;
      d[2 * p] = 0.0;
      d[2 * p + 1] = 0.0;
    }
    if ((n & 1) && pairs % 3 == r) d[2 * (rev[pairs / 3] >> shift)] = x[n - 1];
    FftStages(d, q, false, twiddles_, q);
  }
  FftRadix3Forward(a, q, w3);

  // Split, power spectrum and the inverse's first step in place.
  const double* w = w3 + 4 * q;
  PowerPairZero(a, a);
  const int k = FftPowerPairsAvx2(a, a, w, nullptr, 0, h);
  PowerPairsFrom(a, a, w, h, k, [](int i) { return i; });
  FftRadix3Inverse(a, b, q, w3, reversed_, shift);
  const int outputs = (lags + 1) / 2;    // complex entries t = 3u + r of the result
  const int keep = (outputs + 2) / 3;    // u < keep in every third
  for (int r = 0; r < 3; ++r) FftStages(b + 2 * r * q, q, true, twiddles_, keep);
  const double scale = 1.0 / h;
  for (int t = 0; t < outputs; ++t) {
    const int u = t / 3, r = t - 3 * u;
    const double* e = b + 2 * (r * q + u);
    R[2 * t] = e[0] * scale;
    if (2 * t + 1 < lags) R[2 * t + 1] = e[1] * scale;
  }
}
