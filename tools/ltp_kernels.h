#pragma once
#include <cstdint>

// The arithmetic kernels of the long-term prediction search, each in a fast
// version and a plain one that states the arithmetic directly. Every variant
// gives the same bits: each step is one correctly rounded operation, and
// every sum adds its terms in the order of the plain version.

// Companding: x[i] = e[i] / (sqrt|e[i]| / d + 1) for i = 0..n-1, which damps
// large peaks.
void LtpCompand(const int32_t* e, int n, double d, double* x);
void LtpCompandRef(const int32_t* e, int n, double d, double* x);

// The least-squares system of the five gains around `lag`: with the taps
// t_j = x[i - lag - 2 + j], over i = 0 .. n-3 in increasing order,
// A[a * 5 + b] = sum t_a t_b for b <= a (the entries above the diagonal are
// left unspecified) and r[a] = sum x[i] t_a. Reads x[-lag - 2 .. n - 1].
void LtpGainSystem(const double* x, int n, int lag, double A[25], double r[5]);
void LtpGainSystemRef(const double* x, int n, int lag, double A[25], double r[5]);
