#include "core/fft_passes.h"

#include "core/fft_avx2.h"
#include "core/isa.h"

// The passes of the complex transform: the radix-2 stages (block by block
// while a block fits the first-level cache) and the radix-3 passes of the
// sizes 3 * 2^b.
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

}  // namespace

void FftStages(double* z, int h, bool inverse, const double* twiddles, int keep) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return StagesAvx2(z, h, inverse, twiddles, keep);
#endif
  StagesPortable(z, h, inverse, twiddles, keep);
}

namespace {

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

}  // namespace

// The forward transform's last pass over h = 3q entries, in place: the
// thirds of z hold the transforms Y_0, Y_1, Y_2 of the entries 3j + r, and
// entry k + jq of the whole is output j of the butterfly of Y_0[k], W^k Y_1[k]
// and W^2k Y_2[k], W = e^(-2 pi i / h). w: the radix-3 twiddles (RealFft::radix3_).
void FftRadix3Forward(double* z, int q, const double* w) {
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
void FftRadix3Inverse(const double* z, double* out, int q, const double* w, const uint32_t* rev, int shift) {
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

