#include "core/residual_params.h"

#include "core/rice.h"

namespace {

// Estimates (s, sx) over sub-block j of length L of e; sub-block 0 skips the
// first values.
inline int16_t EstimateSubBlock(const int32_t* e, int j, int L, int first, int* fine) {
  const int begin = j == 0 ? first : j * L;
  const int end = (j + 1) * L;
  return EstimateRiceParameter(e + begin, end - begin, fine);
}

// Longest unary prefix allowed for a first residual of a random-access block.
constexpr uint32_t kMaxFirstPrefixBits = 1024;

// e[1] and e[2] of a random-access block are coded with parameters that
// follow from s[0] (s[0] + 3 and s[0] + 1), however large they are. s[0] is
// estimated from the other values of sub-block 0, which may be far smaller
// (or absent, in a block of two or three samples); the prefixes would then
// run to millions of bits, beyond any read-ahead a decoder keeps for a
// block. Raises s[0] (up to cap) until both prefixes are short. Leaves s[0]
// alone whenever they already are.
int32_t FitFirstResiduals(const int32_t* e, int first, int32_t s0, int32_t cap) {
  auto prefix = [](int32_t v, int32_t k) {
    const uint32_t u = v < 0 ? ~static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    return u >> ((k > 31 ? 31 : k) - 1);
  };
  while (s0 < cap && ((first >= 2 && prefix(e[1], s0 + 3) > kMaxFirstPrefixBits) ||
                      (first >= 3 && prefix(e[2], s0 + 1) > kMaxFirstPrefixBits)))
    ++s0;
  return s0;
}

}  // namespace

void ChooseRiceParams(const int32_t* e, int n, int first, int intResolution, ResidualParams& p) {
  if (first > n) first = n;  // a block holds no more first residuals than samples
  const int S = (n < 512 || n % 8 != 0) ? 1 : 4;
  const int L = n / S;
  const int32_t cap = intResolution <= 16 ? 15 : 31;
  bool allEqual = true;
  for (int j = 0; j < S; ++j) {
    int32_t k = EstimateSubBlock(e, j, L, first, nullptr);
    if (k > cap) k = cap;
    p.s[j] = k;
    p.sx[j] = 0;
    if (k != p.s[0]) allEqual = false;
  }
  p.subBlocks = allEqual ? 1 : S;
  for (int j = p.subBlocks; j < 8; ++j) p.s[j] = p.sx[j] = 0;
  p.s[0] = FitFirstResiduals(e, first, p.s[0], cap);
}

void ChooseBgmcParams(const int32_t* e, int n, int first, int intResolution, int resolution,
                      ResidualParams& p) {
  if (first > n) first = n;  // a block holds no more first residuals than samples
  int S = (n >= 512 && n % 8 == 0) ? 8 : 1;
  int L = n / S;
  const int32_t sCap = intResolution <= 16 ? 15 : 31;
  int32_t c[8];
  for (int j = 0; j < S; ++j) {
    int fine = 0;
    int32_t s = EstimateSubBlock(e, j, L, first, &fine);
    if (s > sCap) {
      s = sCap;
      fine = 15;
    }
    p.s[j] = s;
    p.sx[j] = fine;
    c[j] = 16 * s + fine;
  }
  const int candidates = S;
  while (S > 1) {
    int32_t d = 0;
    for (int i = 0; i < S; i += 2) d += c[i] > c[i + 1] ? c[i] - c[i + 1] : c[i + 1] - c[i];
    if (d > 3 * (S / 2) - 3) break;
    S /= 2;
    for (int i = 0; i < S; ++i) c[i] = (c[2 * i] + c[2 * i + 1] + 1) / 2;
    L *= 2;
  }
  const int32_t limit = resolution <= 16 ? 255 : 511;
  for (int j = 0; j < S; ++j) {
    if (S != candidates) {
      int fine = 0;
      p.s[j] = EstimateSubBlock(e, j, L, first, &fine);
      p.sx[j] = fine;
    }
    if (16 * p.s[j] + p.sx[j] > limit) {
      p.s[j] = limit >> 4;
      p.sx[j] = 15;
    }
  }
  for (int j = S; j < 8; ++j) p.s[j] = p.sx[j] = 0;
  p.subBlocks = S;
  const int32_t s0 = FitFirstResiduals(e, first, p.s[0], limit >> 4);
  if (s0 != p.s[0]) {
    p.s[0] = s0;
    if (16 * s0 + p.sx[0] > limit) p.sx[0] = limit & 15;
  }
}
