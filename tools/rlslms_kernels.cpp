#include "tools/rlslms_kernels.h"

#include "core/isa.h"
#include "tools/rls_matrix.h"
#include "tools/rlslms_arith.h"
#include "tools/rlslms_kernels_avx2.h"

// The loops below are written so that the compiler turns them into vector
// code: 32 x 32 -> 64-bit products and 64-bit sums, shifts by a count that is
// the same for the whole loop, no branch in the loop body. Sums are taken
// modulo 2^64 in unsigned arithmetic, so their order does not matter.
//
// The matrix update divides every element by the forgetting-factor code. The
// quotient of |x| < 2^63 by a code of at most 16 bits is the high part of one
// 64 x 64-bit product with a prepared multiplier (exact: the multiplier
// exceeds 2^(63+l) / lambda by less than 2^l / lambda).

namespace {

int64_t DotFast(const int32_t* a, const int32_t* b, int n) {
  uint64_t s = 0;
  for (int i = 0; i < n; ++i) s += static_cast<uint64_t>(static_cast<int64_t>(a[i]) * b[i]);
  return static_cast<int64_t>(s);
}

void LmsWeightsFast(int32_t* w, const int32_t* h, int n, int64_t g) {
  if (g == static_cast<int32_t>(g)) {
    // The usual case: a 32 x 32-bit product, which needs no 64-bit multiply.
    const int32_t g32 = static_cast<int32_t>(g);
    for (int i = 0; i < n; ++i) {
      const int64_t p = static_cast<int64_t>(h[i]) * static_cast<int64_t>(g32) + 0x8000;
      w[i] = static_cast<int32_t>(static_cast<uint32_t>(w[i]) + static_cast<uint32_t>(static_cast<uint64_t>(p) >> 16));
    }
    return;
  }
  const uint64_t ug = static_cast<uint64_t>(g);
  for (int i = 0; i < n; ++i) {
    const uint64_t p = static_cast<uint64_t>(static_cast<int64_t>(h[i])) * ug + 0x8000;
    w[i] = static_cast<int32_t>(static_cast<uint32_t>(w[i]) + static_cast<uint32_t>(p >> 16));
  }
}

int GainVectorFast(const int64_t* P, int n, const int32_t* h, int64_t* v) {
  uint64_t m = 0;
  for (int r = 0; r < n; ++r) {
    const int64_t* row = P + r * n;
    for (int c = 0; c <= r; ++c) {
      const uint64_t sign = static_cast<uint64_t>(row[c] >> 63);
      m |= (static_cast<uint64_t>(row[c]) ^ sign) - sign;
    }
  }
  const int d = 63 - BitLength64(m);
  for (int r = 0; r < n; ++r) {
    const int64_t* row = P + r * n;
    uint64_t s = 0;
    for (int c = 0; c < n; ++c) {
      const uint64_t z = (static_cast<uint64_t>(row[c]) << d) + 0x80000000u;
      const int32_t R = static_cast<int32_t>(static_cast<uint32_t>(z >> 32));
      s += static_cast<uint64_t>(static_cast<int64_t>(R) * h[c]);
    }
    v[r] = static_cast<int64_t>(s);
  }
  return d;
}

// x / lambda truncated toward zero, for |x| < 2^62.
inline int64_t DivideByLambda(int64_t x, const RlsLambda& lambda) {
  const uint64_t sign = static_cast<uint64_t>(x >> 63);
  const uint64_t u = (static_cast<uint64_t>(x) ^ sign) - sign;
  const uint64_t q = static_cast<uint64_t>((static_cast<unsigned __int128>(u) * lambda.magic) >> 64) >> lambda.shift;
  return static_cast<int64_t>((q ^ sign) - sign);
}

template <bool kLeft>
void MatrixRows(int64_t* P, int n, const int32_t* k, const int32_t* kappa, int count,
                const RlsLambda& lambda) {
  const int64_t high = (int64_t{1} << 62) - 1, low = -(int64_t{1} << 62);
  const bool scale = lambda.lambda > 1;
  int64_t x[64];
  for (int r = 0; r < n; ++r) {
    int64_t* row = P + r * n;
    const int64_t kr = kappa[r];
    bool outside = false;
    for (int c = 0; c <= r; ++c) {
      const int64_t t = static_cast<int64_t>(k[c]) * kr;
      const int64_t ts = kLeft ? static_cast<int64_t>(static_cast<uint64_t>(t) << count) : t >> count;
      x[c] = static_cast<int64_t>(static_cast<uint64_t>(row[c]) - static_cast<uint64_t>(ts));
      outside |= (x[c] >= high) | (x[c] <= low);
    }
    if (outside) {
      // The reset wipes whatever this row had written before the element
      // that left the range; the rest of the row is skipped.
      RlsResetMatrix(P, n);
      continue;
    }
    if (scale) {
      for (int c = 0; c <= r; ++c) row[c] = x[c] + DivideByLambda(x[c], lambda);
    } else if (lambda.lambda == 1) {
      for (int c = 0; c <= r; ++c) row[c] = x[c] + x[c];
    } else {
      for (int c = 0; c <= r; ++c) row[c] = x[c];
    }
  }
}

void MatrixUpdateFast(int64_t* P, int n, const int32_t* k, const int32_t* kappa, int shift,
                      const RlsLambda& lambda) {
  if (shift >= 64 || shift <= -64) {
    RlsLmsReferenceKernels().matrixUpdate(P, n, k, kappa, shift, lambda);
    return;
  }
  if (shift >= 0)
    MatrixRows<true>(P, n, k, kappa, shift, lambda);
  else
    MatrixRows<false>(P, n, k, kappa, -shift, lambda);
  for (int r = 1; r < n; ++r) {
    const int64_t* row = P + r * n;
    for (int c = 0; c < r; ++c) P[c * n + r] = row[c];
  }
}

}  // namespace

RlsLambda MakeRlsLambda(int lambda) {
  RlsLambda d;
  d.lambda = lambda;
  if (lambda < 2) return d;
  const int l = BitLength64(static_cast<uint64_t>(lambda - 1));  // ceil(log2 lambda)
  const unsigned __int128 top = static_cast<unsigned __int128>(1) << (63 + l);
  d.magic = static_cast<uint64_t>((top - 1) / static_cast<unsigned>(lambda) + 1);
  d.shift = l - 1;
  return d;
}

const RlsLmsKernels& RlsLmsPortableKernels() {
  static const RlsLmsKernels k = {&DotFast, &LmsWeightsFast, &GainVectorFast, &MatrixUpdateFast};
  return k;
}

const RlsLmsKernels& RlsLmsFastKernels() {
  const RlsLmsKernels* avx2 = (IsaEnabled() & kIsaAvx2) ? RlsLmsAvx2Kernels() : nullptr;
  return avx2 ? *avx2 : RlsLmsPortableKernels();
}
