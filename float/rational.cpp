#include "float/rational.h"

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t d = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? d - 1 : d;
}

// Simplest fraction in (a/b, c/d), a/b < c/d, b > 0; d = 0 stands for an
// upper bound of infinity.
void Simplest(int64_t a, int64_t b, int64_t c, int64_t d, int64_t* p, int64_t* q) {
  const int64_t n = FloorDiv(a, b);
  if (d == 0 || (n + 1) * d < c) {  // n + 1 lies inside
    *p = n + 1;
    *q = 1;
    return;
  }
  // n <= a/b < c/d <= n + 1: the answer is n + 1 / (the simplest fraction
  // between the reciprocals of the fractional parts).
  a -= n * b;
  c -= n * d;
  int64_t rp, rq;
  Simplest(d, c, b, a, &rp, &rq);
  *p = n * rp + rq;
  *q = rp;
}

}  // namespace

bool RationalBetween(int64_t p1, int64_t q1, int64_t p2, int64_t q2, int64_t* p, int64_t* q) {
  if (q1 <= 0 || q2 <= 0) return false;
  if (static_cast<__int128>(p1) * q2 >= static_cast<__int128>(p2) * q1) return false;
  Simplest(p1, q1, p2, q2, p, q);
  return true;
}
