#include "core/fft.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "core/fft_avx2.h"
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

// Complex entries of a block whose stages run together (16 KiB).
constexpr int kBlock = 1024;

// Radix-2 butterflies of one stage over the h/len blocks of length len at z.
// Forward uses e^(-i...), inverse e^(+i...) without scaling; the twiddles of
// the stage are w (RealFft::Stage). Of every block only the outputs below
// `keep` are made: with keep <= len/2 the lower halves' first keep entries.
ORVANE_KERNEL_BODY void Stage(double* z, int h, int len, const double* w, double sign, int keep) {
  const int half = len / 2;
  if (len == 2) {  // the twiddle is 1
    for (int base = 0; base < h; base += 2) {
      double* a = z + 2 * base;
      const double br = a[2], bi = a[3];
      a[2] = a[0] - br;
      a[3] = a[1] - bi;
      a[0] += br;
      a[1] += bi;
    }
    return;
  }
  if (keep <= half) {
    for (int base = 0; base < h; base += len) {
      double* a = z + 2 * base;
      const double* b = a + 2 * half;
      for (int t = 0; t < keep; ++t) {
        const double wr = w[2 * t];
        const double wi = sign * w[2 * t + 1];
        const double br = b[2 * t] * wr - b[2 * t + 1] * wi;
        const double bi = b[2 * t] * wi + b[2 * t + 1] * wr;
        a[2 * t] += br;
        a[2 * t + 1] += bi;
      }
    }
    return;
  }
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

// Two stages at once, len and 2 len, over the 4-entry groups t, t + len/2,
// t + len, t + 3 len/2 of every block of 2 len at z: the two butterflies of
// stage len, then the two of stage 2 len, each exactly as Stage does it, so
// that the stages cost one pass over the data instead of two.
ORVANE_KERNEL_BODY void StagePair(double* z, int h, int len, const double* w1, const double* w2, double sign) {
  const int half = len / 2;
  for (int base = 0; base < h; base += 2 * len) {
    double* p0 = z + 2 * base;
    double* p1 = p0 + 2 * half;
    double* p2 = p0 + 2 * len;
    double* p3 = p2 + 2 * half;
    for (int t = 0; t < half; ++t) {
      double a0r = p0[2 * t], a0i = p0[2 * t + 1], a1r = p1[2 * t], a1i = p1[2 * t + 1];
      double a2r = p2[2 * t], a2i = p2[2 * t + 1], a3r = p3[2 * t], a3i = p3[2 * t + 1];
      {  // stage len: (0, 1) and (2, 3) with twiddle w1[t]
        const double wr = w1[2 * t], wi = sign * w1[2 * t + 1];
        const double br = a1r * wr - a1i * wi, bi = a1r * wi + a1i * wr;
        a1r = a0r - br;
        a1i = a0i - bi;
        a0r += br;
        a0i += bi;
        const double dr = a3r * wr - a3i * wi, di = a3r * wi + a3i * wr;
        a3r = a2r - dr;
        a3i = a2i - di;
        a2r += dr;
        a2i += di;
      }
      {  // stage 2 len: (0, 2) with twiddle w2[t], (1, 3) with w2[t + half]
        const double wr = w2[2 * t], wi = sign * w2[2 * t + 1];
        const double br = a2r * wr - a2i * wi, bi = a2r * wi + a2i * wr;
        a2r = a0r - br;
        a2i = a0i - bi;
        a0r += br;
        a0i += bi;
        const double vr = w2[2 * (t + half)], vi = sign * w2[2 * (t + half) + 1];
        const double dr = a3r * vr - a3i * vi, di = a3r * vi + a3i * vr;
        a3r = a1r - dr;
        a3i = a1i - di;
        a1r += dr;
        a1i += di;
      }
      p0[2 * t] = a0r;
      p0[2 * t + 1] = a0i;
      p1[2 * t] = a1r;
      p1[2 * t + 1] = a1i;
      p2[2 * t] = a2r;
      p2[2 * t + 1] = a2i;
      p3[2 * t] = a3r;
      p3[2 * t + 1] = a3i;
    }
  }
}

// Stages len, 2 len, ... up to `last` over h entries, two at a time where
// they need every output.
template <bool kAvx2>
ORVANE_KERNEL_BODY void StageRun(double* z, int h, int len, int last, const double* twiddles, double sign, int keep) {
  if constexpr (kAvx2) {
    if (len == 2 && last >= 4 && keep >= 4) {
      FftFirstStagesAvx2(z, h, twiddles + (4 - 2), sign);
      len = 8;
    }
  }
  for (; len <= last; len <<= 1) {
    if (len > 2 && 2 * len <= last && keep >= 2 * len) {
      if constexpr (kAvx2)
        FftStagePairAvx2(z, h, len, twiddles + (len - 2), twiddles + (2 * len - 2), sign);
      else
        StagePair(z, h, len, twiddles + (len - 2), twiddles + (2 * len - 2), sign);
      len <<= 1;
    } else {
      Stage(z, h, len, twiddles + (len - 2), sign, keep);
    }
  }
}

// Every stage over h entries already in bit-reversed order: the stages up
// to kBlock block by block, the longer ones over the whole array. keep: the
// outputs needed (h for all).
template <bool kAvx2>
ORVANE_KERNEL_BODY void StagesBody(double* z, int h, bool inverse, const double* twiddles, int keep) {
  const double sign = inverse ? -1.0 : 1.0;  // the inverse uses the conjugates
  const int block = h < kBlock ? h : kBlock;
  for (int base = 0; base < h; base += block) StageRun<kAvx2>(z + 2 * base, block, 2, block, twiddles, sign, block);
  StageRun<kAvx2>(z, h, 2 * block, h, twiddles, sign, keep);
}

void StagesPortable(double* z, int h, bool inverse, const double* twiddles, int keep) {
  StagesBody<false>(z, h, inverse, twiddles, keep);
}

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 void StagesAvx2(double* z, int h, bool inverse, const double* twiddles, int keep) {
  StagesBody<true>(z, h, inverse, twiddles, keep);
}
#endif

void Stages(double* z, int h, bool inverse, const double* twiddles, int keep) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return StagesAvx2(z, h, inverse, twiddles, keep);
#endif
  StagesPortable(z, h, inverse, twiddles, keep);
}

// The radix-3 butterfly of (a, b, c): a + b + c, a + u b + u^2 c and
// a + u^2 b + u c with u = e^(-2 pi i / 3) (conjugated for sign -1): with
// s = b + c, d = b - c and t = a - s / 2 they are a + s and t -+ i sin(2 pi / 3) d.
constexpr double kSin3 = 0.86602540378443864676;  // sin(2 pi / 3)

inline void Butterfly3(double* x0, double* x1, double* x2, const double* a, const double* b, const double* c,
                       double s3) {
  const double sr = b[0] + c[0], si = b[1] + c[1], dr = b[0] - c[0], di = b[1] - c[1];
  const double ur = a[0] - 0.5 * sr, ui = a[1] - 0.5 * si;
  x0[0] = a[0] + sr;
  x0[1] = a[1] + si;
  x1[0] = ur + s3 * di;
  x1[1] = ui - s3 * dr;
  x2[0] = ur - s3 * di;
  x2[1] = ui + s3 * dr;
}

// v times (w[0], sign w[1]), as the radix-2 butterflies form their products.
inline void Twiddle(double* out, const double* v, const double* w, double sign) {
  const double wr = w[0], wi = sign * w[1];
  const double r = v[0] * wr - v[1] * wi, i = v[0] * wi + v[1] * wr;
  out[0] = r;
  out[1] = i;
}

// The forward transform's last pass over h = 3q entries, in place: the
// thirds of z hold the transforms Y_0, Y_1, Y_2 of the entries 3j + r, and
// entry k + jq of the whole is output j of the butterfly of Y_0[k], W^k Y_1[k]
// and W^2k Y_2[k], W = e^(-2 pi i / h). w: the radix-3 twiddles (RealFft::radix3_).
void Radix3Forward(double* z, int q, const double* w) {
  const double* v = w + 2 * q;
  for (int k = FftRadix3ForwardAvx2(z, q, w); k < q; ++k) {
    double b[2], c[2];
    Twiddle(b, z + 2 * (q + k), w + 2 * k, 1.0);
    Twiddle(c, z + 2 * (2 * q + k), v + 2 * k, 1.0);
    const double a[2] = {z[2 * k], z[2 * k + 1]};
    Butterfly3(z + 2 * k, z + 2 * (q + k), z + 2 * (2 * q + k), a, b, c, kSin3);
  }
}

// The inverse transform's first pass over h = 3q entries in natural order at
// z: for k < q the butterfly (conjugate direction) of z[k], z[k + q],
// z[k + 2q], its outputs j = 0, 1, 2 times conj W^jk, to third j of out at
// the bit-reversed position of k (rev[k] >> shift). The inverse transforms of
// q entries of the thirds then hold the entries 3t + j of the result.
void Radix3Inverse(const double* z, double* out, int q, const double* w, const uint32_t* rev, int shift) {
  const double* v = w + 2 * q;
  for (int k = FftRadix3InverseAvx2(z, out, q, w, rev, shift); k < q; ++k) {
    double x0[2], x1[2], x2[2];
    Butterfly3(x0, x1, x2, z + 2 * k, z + 2 * (q + k), z + 2 * (2 * q + k), -kSin3);
    const int p = static_cast<int>(rev[k] >> shift);
    out[2 * p] = x0[0];
    out[2 * p + 1] = x0[1];
    Twiddle(out + 2 * (q + p), x1, w + 2 * k, -1.0);
    Twiddle(out + 2 * (2 * q + p), x2, v + 2 * k, -1.0);
  }
}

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
  Stages(data, h, false, twiddles_, h);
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
  Stages(data, h, true, twiddles_, h);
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
  Stages(a, h, false, twiddles_, h);

  // Split, power spectrum and the inverse's first step, pair by pair, into b
  // in bit-reversed order for the inverse stages.
  const double* w = Stage(m);
  PowerPairZero(a, b);
  const int k = FftPowerPairsAvx2(a, b, w, reversed_, reversedShift_ - Log2(h), h);
  PowerPairsFrom(a, b, w, h, k, [&](int i) { return static_cast<int>(Reversed(static_cast<uint32_t>(i), h)); });
  Stages(b, h, true, twiddles_, (lags + 1) / 2);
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
    Stages(d, q, false, twiddles_, q);
  }
  Radix3Forward(a, q, w3);

  // Split, power spectrum and the inverse's first step in place.
  const double* w = w3 + 4 * q;
  PowerPairZero(a, a);
  const int k = FftPowerPairsAvx2(a, a, w, nullptr, 0, h);
  PowerPairsFrom(a, a, w, h, k, [](int i) { return i; });
  Radix3Inverse(a, b, q, w3, reversed_, shift);
  const int outputs = (lags + 1) / 2;    // complex entries t = 3u + r of the result
  const int keep = (outputs + 2) / 3;    // u < keep in every third
  for (int r = 0; r < 3; ++r) Stages(b + 2 * r * q, q, true, twiddles_, keep);
  const double scale = 1.0 / h;
  for (int t = 0; t < outputs; ++t) {
    const int u = t / 3, r = t - 3 * u;
    const double* e = b + 2 * (r * q + u);
    R[2 * t] = e[0] * scale;
    if (2 * t + 1 < lags) R[2 * t + 1] = e[1] * scale;
  }
}
