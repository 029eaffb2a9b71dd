/*
 * Computes analysis windows from closed formulas, multiplies integer samples by them and keeps
 * computed windows for reuse. WindowCoefficients fills a caller's array; ApplyWindow does that and
 * scales in one go, while WindowSamples takes ready coefficients, such as those WindowCache::Get
 * returns. The cache packs its windows one after another into a single arena, so Get yields null
 * until Init has succeeded.
 */
#include "core/window.h"

#include <cmath>
#include <new>

#include "core/isa.h"

namespace {

// The window formulas use these truncated values of pi, 2 pi and 4 pi.
constexpr double kPi = 3.14159265359;
constexpr double kTwoPi = 6.28318530718;
constexpr double kFourPi = 12.56637061436;

void Fill(double* c, int from, int to, double v) {
  for (int i = from; i < to; ++i) c[i] = v;
}

void TaperedSine(int n, double den, int taper, double* c) {
  // Type 6 with n = 4096 has taper 4 and edge 512: the sine climbs from 0 to nearly 1 over the
  // first 512 samples.
  const int edge = n / (2 * taper);
  const double x = taper * kPi / den;
  Fill(c, 0, n, 1.0);
  for (int i = 0; i < edge; ++i) c[i] = std::sin(x * i);
  // x (n - 1) is taper times pi, so for the even tapers used here (2 to 16) this equals sin(x (n -
  // 1 - i)) and mirrors the head; an odd taper would turn it negative.
  for (int i = n - edge; i < n; ++i) c[i] = std::sin(-x * i);
}

void TaperedHann(int n, double den, int taper, double* c) {
  const int edge = n / (2 * taper);
  const double x = taper * kTwoPi / den;
  Fill(c, 0, n, 1.0);
  for (int i = 0; i < edge; ++i) c[i] = 0.5 - 0.5 * std::cos(x * i);
  // The cosine makes whole turns over n - 1 samples, so the head's formula also falls back to 0 at
  // the tail.
  for (int i = n - edge; i < n; ++i) c[i] = 0.5 - 0.5 * std::cos(x * i);
}

}  // namespace

void WindowCoefficients(int n, int type, double* c) {
  if (n <= 0) return;
  // A one-sample block has no span; its single coefficient is c(0) for any type.
  const double den = n > 1 ? static_cast<double>(n - 1) : 1.0;
  switch (type) {
    case 0:
      for (int i = 0; i < n; ++i) c[i] = 0.5 - 0.5 * std::cos(kTwoPi * i / den);
      break;
    case 1:
      for (int i = 0; i < n; ++i) c[i] = 0.54 - 0.46 * std::cos(kTwoPi * i / den);
      break;
    case 2:
      Fill(c, 0, n, 1.0);
      break;
    case 3:
      for (int i = 0; i < n; ++i)
        c[i] = 0.42 - 0.5 * std::cos(kTwoPi * i / den) + 0.08 * std::cos(kFourPi * i / den);
      break;
    case 4:
      for (int i = 0; i < n; ++i) c[i] = std::sin(kPi * i / den);
      break;
    case 5: case 6: case 7: case 8:
      TaperedSine(n, den, 1 << (type - 4), c);
      break;
    case 9: case 10: case 11: case 12:
      TaperedHann(n, den, 1 << (type - 8), c);
      break;
    default: {  // 13 and above (negative types are treated the same way)
      Fill(c, 0, n, 1.0);
      const int edge = n / 8;
      for (int i = 0; i < edge; ++i) c[i] = std::sin(4 * kPi * i / den);
      break;
    }
  }
}

void ApplyWindow(const int32_t* x, int n, int type, double* out) {
  // out holds the coefficients first, so an overlapping x would be overwritten before it is read.
  WindowCoefficients(n, type, out);
  for (int i = 0; i < n; ++i) out[i] *= x[i];
}

namespace {

ORVANE_KERNEL_BODY void WindowSamplesBody(const double* c, const int32_t* x, int n, double* w) {
  for (int i = 0; i < n; ++i) w[i] = c[i] * x[i];
}

void WindowSamplesPortable(const double* c, const int32_t* x, int n, double* w) { WindowSamplesBody(c, x, n, w); }

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 void WindowSamplesAvx2(const double* c, const int32_t* x, int n, double* w) {
  WindowSamplesBody(c, x, n, w);
}
#endif

}  // namespace

void WindowSamples(const double* c, const int32_t* x, int n, double* w) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return WindowSamplesAvx2(c, x, n, w);
#endif
  WindowSamplesPortable(c, x, n, w);
}

bool WindowCache::Init(int maxLength) {
  if (maxLength < 1) maxLength = 1;
  // Every level of a frame (n0, n0/2, ...) fits twice over.
  const size_t capacity = static_cast<size_t>(maxLength) * 4;
  arena_.reset(new (std::nothrow) double[capacity]);
  count_ = 0;
  used_ = 0;
  capacity_ = arena_ ? capacity : 0;
  maxLength_ = arena_ ? maxLength : 0;
  return arena_ != nullptr;
}

const double* WindowCache::Get(int type, int n) {
  if (n < 1 || n > maxLength_) return nullptr;
  for (int i = 0; i < count_; ++i)
    if (entries_[i].type == type && entries_[i].n == n) return arena_.get() + entries_[i].offset;
  // Either limit drops all entries at once, and new windows then overwrite the arena from its
  // start, which is why a returned pointer lasts only until the next call. n is at most a quarter
  // of the capacity, so it fits after the reset.
  if (count_ == kEntries || used_ + static_cast<size_t>(n) > capacity_) {
    count_ = 0;  // start over; the lengths in use come back on the next calls
    used_ = 0;
  }
  Entry& e = entries_[count_++];
  e = Entry{type, n, used_};
  used_ += static_cast<size_t>(n);
  double* c = arena_.get() + e.offset;
  WindowCoefficients(n, type, c);
  return c;
}
