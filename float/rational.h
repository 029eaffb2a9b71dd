#pragma once
#include <cstdint>

// The fraction p/q with the smallest denominator strictly between p1/q1 and
// p2/q2 (q1, q2 > 0, magnitudes below 2^31), found by continued fractions;
// the smallest such fraction when several share that denominator. False when
// the interval is empty (p1/q1 >= p2/q2).
bool RationalBetween(int64_t p1, int64_t q1, int64_t p2, int64_t q2, int64_t* p, int64_t* q);
