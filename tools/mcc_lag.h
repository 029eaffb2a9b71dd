#pragma once
#include <cstdint>
#include <vector>

// Time shift between two residuals of n samples, by the largest squared
// correlation. A positive lag pairs target[i] with reference[i + lag], a
// negative one reference[i] with target[i - lag]. Candidates are tried in the
// order 3, 4, .., limit + 2, then -(limit + 2), .., -3; a later one wins only
// with a strictly greater score. lagRange is MccLagRange(rate).

// Master assignment: limit = min(lagRange, n), and lag 0 (the plain
// correlation) is the first candidate.
int MccPairLag(const int32_t* reference, const int32_t* target, int n, int lagRange);

// Six-tap mode: limit = min(lagRange, n - 3), no lag-0 candidate; the best
// starts as lag 3 with score 0, so a lag of zero correlation never replaces it.
int MccLag(const int32_t* master, const int32_t* slave, int n, int lagRange);

// The same choices from double copies of the residuals (the conversion is
// exact), each followed by kCorrelationPad zeros (core/cross_correlation.h),
// with the correlations of all lags taken at once: the choices, the
// correlations and so the scores are bit for bit those of the functions
// above. `work` grows as needed.

// MccPairLag for both directions of a pair: *ab with reference a and target
// b, *ba with reference b and target a (a positive lag of one direction has
// the correlation of the other's negative lag).
void MccPairLags(const double* a, const double* b, int n, int lagRange, int* ab, int* ba, std::vector<double>& work);

// MccLag.
int MccLagOf(const double* master, const double* slave, int n, int lagRange, std::vector<double>& work);
