/*
 * Guesses a common factor of a frame's float samples from their mantissas alone. AcfCandidates
 * gathers a bounded, ordered selection of mantissas and hands it to CandidateFor once per
 * reference; each call tallies fractions and averages the factor they imply. Successful results
 * are packed at the front of the output. ScaleToUnitRange is a separate step for the caller, and
 * nothing is kept between calls.
 */
#include "float/acf_candidates.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "float/float_constants.h"
#include "float/float_record.h"
#include "float/rational.h"

namespace {

constexpr int kMaxSamples = 256;
constexpr int kReferences = 5;
constexpr int kWindow = 24;

struct Ratio {
  int64_t p = 0, q = 0;  // q = 0: no fraction
  uint32_t w = 0;        // the sample mantissa
};

// Tallies the fractions of the mantissas against reference m and returns the
// candidate, or 0 when no denominator is common enough.
double CandidateFor(const std::vector<uint32_t>& w, uint32_t m) {
  std::vector<Ratio> r;
  r.reserve(w.size());
  for (uint32_t v : w) {
    Ratio x;
    x.w = v;
    if (v == m) {
      x.p = x.q = 1;
    } else if (v != 0) {
      const int64_t a = v, b = m;
      // The bounds are (a - 1/2) / (b + 1/2) and (a + 1/2) / (b - 1/2), doubled to stay in
      // integers: a = 3, b = 4 gives 5/9 to 7/7. A sample without a fraction is dropped from r but
      // still counts in w.size() below.
      if (!RationalBetween(2 * a - 1, 2 * b + 1, 2 * a + 1, 2 * b - 1, &x.p, &x.q)) x.q = 0;
    }
    if (x.q) r.push_back(x);
  }
  // Denominators ascending: only those up to D can divide D.
  std::sort(r.begin(), r.end(), [](const Ratio& a, const Ratio& b) { return a.q < b.q; });
  uint32_t best = 0;
  size_t bestCount = 0;
  for (size_t j = 0; j < r.size(); ++j) {
    if (j > 0 && r[j].q == r[j - 1].q) continue;
    const uint32_t d = static_cast<uint32_t>(r[j].q);
    size_t count = 0;
    for (size_t i = 0; i < r.size() && r[i].q <= r[j].q; ++i) count += d % static_cast<uint32_t>(r[i].q) == 0;
    // With denominators 1, 2, 3 and 6, D = 3 counts two samples and D = 6 all four. The strict
    // comparison lets the smaller denominator win a tie.
    if (count > bestCount) {
      best = d;
      bestCount = count;
    }
  }
  // Of 256 samples at least 3 must agree: 2 fail because 256 >= 200, 3 pass because 256 < 300.
  if (bestCount == 0 || w.size() >= 100 * bestCount) return 0;
  double sum = 0;
  for (const Ratio& x : r)
    if (best % static_cast<uint32_t>(x.q) == 0)
      sum += static_cast<double>(x.w) / static_cast<double>(x.p * (best / x.q));
  return sum / static_cast<double>(bestCount);
}

}  // namespace

uint32_t ScaleToUnitRange(float v) {
  if (!std::isfinite(v) || v == 0.0f) return kFloatOne;
  int e;
  const double m = std::frexp(std::fabs(static_cast<double>(v)), &e);  // [0.5, 1)
  // frexp gives 3.0 as 0.75 * 2^2, so the result is 1.5; the sign is already gone.
  const uint32_t w = FloatBits(static_cast<float>(2.0 * m));
  // 2.0 * m is exact; only a rounding of v itself could have reached 2
  return w == 0x40000000u ? kFloatOne : w;
}

std::array<float, 4> AcfCandidates(const uint32_t* x, int n) {
  std::array<float, 4> out{1.0f, 1.0f, 1.0f, 1.0f};
  int emax = kZeroExponent;
  for (int i = 0; i < n; ++i)
    if (IsNormalWord(x[i])) emax = std::max(emax, RecordOf(x[i]).exponent);
  if (emax == kZeroExponent) return out;

  // Window samples by ascending exponent, then the smaller ones.
  std::vector<std::pair<int, uint32_t>> order;
  std::vector<uint32_t> below;
  for (int i = 0; i < n; ++i) {
    if (!IsNormalWord(x[i])) continue;
    const FloatRecord r = RecordOf(x[i]);
    // With emax = 10 the window holds the exponents -13 to 10.
    if (r.exponent > emax - kWindow) {
      order.emplace_back(r.exponent, r.mantissa);
    } else if (below.size() < kMaxSamples) {
      below.push_back(r.mantissa);
    }
  }
  // A stable sort keeps samples of equal exponent in time order, which decides which of them
  // survive the cut at kMaxSamples.
  std::stable_sort(order.begin(), order.end(),
                   [](const std::pair<int, uint32_t>& a, const std::pair<int, uint32_t>& b) { return a.first < b.first; });
  std::vector<uint32_t> w;
  for (const auto& o : order) {
    if (w.size() == kMaxSamples) break;
    w.push_back(o.second);
  }
  for (uint32_t m : below) {
    if (w.size() == kMaxSamples) break;
    w.push_back(m);
  }

  std::vector<uint32_t> refs(w);
  std::sort(refs.begin(), refs.end(), std::greater<uint32_t>());
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  if (refs.size() > kReferences) refs.resize(kReferences);

  size_t found = 0;
  for (uint32_t m : refs) {
    if (found == out.size()) break;
    const double c = CandidateFor(w, m);
    // Turns mantissa units into a value: 12582912 * 2^-23 = 1.5.
    if (c > 0) out[found++] = static_cast<float>(std::ldexp(c, -23));
  }
  return out;
}
