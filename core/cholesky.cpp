/*
 * Factors the matrix into a local lower triangle, then solves forwards into y and backwards into
 * x.
 */
#include "core/cholesky.h"

#include <cmath>

bool CholeskySolve(const double* A, const double* b, int n, double* x) {
  if (n < 1 || n > kCholeskyMaxOrder) {
    for (int i = 0; i < n; ++i) x[i] = 0.0;
    return false;
  }
  constexpr double kRidge = 1e-16;
  double L[kCholeskyMaxOrder][kCholeskyMaxOrder];
  for (int j = 0; j < n; ++j) {
    double d = A[j * n + j] + kRidge;
    for (int k = 0; k < j; ++k) d -= L[j][k] * L[j][k];
    // Negated so that a NaN pivot, which compares false, is rejected too.
    if (!(d > 0.0)) {
      for (int i = 0; i < n; ++i) x[i] = 0.0;
      return false;
    }
    L[j][j] = std::sqrt(d);
    for (int i = j + 1; i < n; ++i) {
      double s = A[i * n + j];
      if (j > 0) s += kRidge;
      for (int k = 0; k < j; ++k) s -= L[i][k] * L[j][k];
      L[i][j] = s / L[j][j];
    }
  }
  double y[kCholeskyMaxOrder];
  for (int i = 0; i < n; ++i) {
    double s = b[i];
    for (int k = 0; k < i; ++k) s -= L[i][k] * y[k];
    y[i] = s / L[i][i];
  }
  // The transpose of L is read as L[k][i]; going up from the last row, each x[k] needed is already
  // final.
  for (int i = n - 1; i >= 0; --i) {
    double s = y[i];
    for (int k = i + 1; k < n; ++k) s -= L[k][i] * x[k];
    x[i] = s / L[i][i];
  }
  return true;
}
