/*
 * Adds absolute values through one shared body, built for the baseline and, where variants exist,
 * also for AVX2. MagnitudeSum looks at IsaEnabled on each call to pick one; both give the same
 * number.
 */
#include "core/magnitude_sum.h"

#include "core/isa.h"

namespace {

// The sum is exact, so it equals a sum in any order and vectorises.
ORVANE_KERNEL_BODY int64_t MagnitudeSumBody(const int32_t* x, int count) {
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    // Widened before the negation: -2^31 has no positive counterpart in 32 bits, but becomes
    // 2147483648 here.
    const int64_t a = x[i];
    sum += a < 0 ? -a : a;
  }
  return sum;
}

int64_t MagnitudeSumPortable(const int32_t* x, int count) { return MagnitudeSumBody(x, count); }

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 int64_t MagnitudeSumAvx2(const int32_t* x, int count) { return MagnitudeSumBody(x, count); }
#endif

}  // namespace

int64_t MagnitudeSum(const int32_t* x, int count) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return MagnitudeSumAvx2(x, count);
#endif
  return MagnitudeSumPortable(x, count);
}

int64_t MagnitudeSumRef(const int32_t* x, int count) {
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) sum += x[i] < 0 ? -int64_t{x[i]} : int64_t{x[i]};
  return sum;
}
