#pragma once
#include <cstdint>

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
