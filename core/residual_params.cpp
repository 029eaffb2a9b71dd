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

}  // namespace

void ChooseRiceParams(const int32_t* e, int n, int first, int intResolution, ResidualParams& p) {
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
}

void ChooseBgmcParams(const int32_t* e, int n, int first, int intResolution, int resolution,
                      ResidualParams& p) {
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
}
