#include "core/fft.h"

#include <cmath>
#include <mutex>
#include <new>
#include <utility>

#include "core/fft_avx2.h"
#include "core/isa.h"

// The twiddles and the bit reversal for one largest size, made once and then
// only read.
struct RealFft::Tables {
  std::unique_ptr<double[]> twiddles;
  std::unique_ptr<uint32_t[]> reversed;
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

}  // namespace

bool RealFft::Init(int maxSize) {
  int size = 4;
  while (size < maxSize) {
    if (size > (1 << 29)) return false;
    size <<= 1;
  }
  if (size == maxSize_) return true;
  maxSize_ = 0;
  tables_.reset();
  twiddles_ = nullptr;
  reversed_ = nullptr;
  const int h = size / 2;
  const int log2h = Log2(h);
  // One set of tables per size while any transform uses it.
  static std::mutex m;
  static std::weak_ptr<const Tables> shared[32];
  std::lock_guard<std::mutex> lock(m);
  std::shared_ptr<const Tables> t = shared[log2h].lock();
  if (!t) {
    try {
      std::shared_ptr<Tables> made = std::make_shared<Tables>();
      made->twiddles.reset(new (std::nothrow) double[2 * static_cast<size_t>(size)]);
      made->reversed.reset(new (std::nothrow) uint32_t[static_cast<size_t>(h)]);
      if (!made->twiddles || !made->reversed) return false;
      MakeTables(size, log2h, made->twiddles.get(), made->reversed.get());
      t = made;
      shared[log2h] = t;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  tables_ = t;
  twiddles_ = t->twiddles.get();
  reversed_ = t->reversed.get();
  reversedShift_ = log2h;
  maxSize_ = size;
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

void RealFft::PowerAutocorrelation(const double* x, int n, int m, int lags, double* work, double* R) const {
  const int h = m / 2;
  double* a = work;      // the transform of x
  double* b = work + m;  // the power spectrum's way back
  // x as complex pairs, in bit-reversed order (gathered, so that the writes
  // run in order).
  const uint32_t pairs = static_cast<uint32_t>(n / 2);  // whole pairs x[2t], x[2t+1]
  for (int p = 0; p < h; ++p) {
    const uint32_t t = Reversed(static_cast<uint32_t>(p), h);
    if (t < pairs) {
      a[2 * p] = x[2 * t];
      a[2 * p + 1] = x[2 * t + 1];
    } else {
      a[2 * p] = 2 * t < static_cast<uint32_t>(n) ? x[2 * t] : 0.0;
      a[2 * p + 1] = 0.0;
    }
  }
  Stages(a, h, false, twiddles_, h);

  // Split, power spectrum and the inverse's first step, pair by pair, into b;
  // then back into a in bit-reversed order for the inverse stages.
  const double* w = Stage(m);
  {
    const double r0 = a[0], i0 = a[1];
    const double x0 = r0 + i0, xh = r0 - i0;
    const double p0 = x0 * x0, ph = xh * xh;
    b[0] = 0.5 * (p0 + ph);
    b[1] = 0.5 * (p0 - ph);
  }
  int k = FftPowerPairsAvx2(a, b, w, reversed_, reversedShift_ - Log2(h), h);
  for (; k <= h / 2; ++k) {
    const int q = h - k;
    Complex xk, xq;
    Split(At(a, k), At(a, q), w[2 * k], w[2 * k + 1], &xk, &xq);
    if (k == q) xk = xq;
    const Complex pk = Power(xk), pq = Power(xq);
    Complex zk, zq;
    Unsplit(pk, pq, w[2 * k], -w[2 * k + 1], &zk, &zq);
    if (k == q) zk = zq;
    Put(b, static_cast<int>(Reversed(static_cast<uint32_t>(k), h)), zk);
    Put(b, static_cast<int>(Reversed(static_cast<uint32_t>(q), h)), zq);
  }
  Stages(b, h, true, twiddles_, (lags + 1) / 2);
  const double scale = 1.0 / h;
  for (int i = 0; i < lags; ++i) R[i] = b[i] * scale;
}
