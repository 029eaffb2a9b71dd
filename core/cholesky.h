#pragma once

// Small symmetric positive-definite solver for the least-squares gains of
// long-term prediction (5 taps) and multi-channel prediction (3 or 6 taps).
constexpr int kCholeskyMaxOrder = 8;

// Solves A x = b for x (n values) by factoring A = L L^T column by column.
// A is n x n, row-major; only its entries on and below the diagonal are read.
// 1e-16 is added, on reading, to every diagonal entry and to every entry below
// the diagonal from the second column on (the first column's lower entries are
// used as they are).
// A pivot that is not positive after the earlier columns are subtracted (or
// not a number) stops the factorisation: x is then all zeros and the result
// false. n outside 1..kCholeskyMaxOrder also gives zeros and false.
bool CholeskySolve(const double* A, const double* b, int n, double* x);
