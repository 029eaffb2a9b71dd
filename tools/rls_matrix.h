#pragma once
#include <cstdint>
#include <cstring>

// The RLS stage's inverse-correlation matrix P: order n_1 (0..30), stored full
// and row-major with row length n_1 in a room of 60 x 60 elements.

constexpr int kRlsMatrixRoom = 60 * 60;

// 10^-4 * 2^60, truncated: the diagonal of a freshly reset matrix.
constexpr int64_t RLS_DELTA = 115292150460684;

// Every element of the room := 0, then the n diagonal elements := RLS_DELTA.
inline void RlsResetMatrix(int64_t* P, int n) {
  std::memset(P, 0, sizeof(int64_t) * kRlsMatrixRoom);
  for (int r = 0; r < n; ++r) P[r * n + r] = RLS_DELTA;
}
