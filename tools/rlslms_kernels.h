#pragma once
#include <cstdint>

// The arithmetic kernels of the RLS-LMS cascade, in a fast version (vector
// code where the arithmetic allows it, a multiply instead of a division) and a
// plain reference version that states the arithmetic directly. Both give the
// same results for every input; the cascade takes either set.

// Division by a forgetting-factor code, prepared once per code.
struct RlsLambda {
  int32_t lambda = 0;  // the code; 0 (possible only in a damaged stream) leaves P unscaled
  uint64_t magic = 0;  // ceil(2^(63 + l) / lambda) with l = ceil(log2 lambda)
  int shift = 0;       // l - 1
};
RlsLambda MakeRlsLambda(int lambda);

struct RlsLmsKernels {
  // sum a[i] * b[i] of 32 x 32-bit products, modulo 2^64.
  int64_t (*dot)(const int32_t* a, const int32_t* b, int n);

  // LMS weight update: w[i] += low 32 bits of ((h[i] * g + 2^15) >> 16),
  // the product modulo 2^64.
  void (*lmsWeights)(int32_t* w, const int32_t* h, int n, int64_t g);

  // RLS gain vector before its normalisation: with m the OR of |P[r][c]| over
  // the lower triangle and d = 63 - BitLength64(m), v[r] = sum over c of
  // R(P[r][c] * 2^d) * h[c], where R(z) is the 32-bit value (z + 2^31) >> 32.
  // Returns d.
  int (*gainVector)(const int64_t* P, int n, const int32_t* h, int64_t* v);

  // RLS matrix update over the lower triangle, row by row: x := P[r][c] -
  // k[c] * kappa[r] * 2^shift; if x >= 2^62 - 1 or x <= -2^62 the matrix is
  // reset and the rest of row r skipped, else P[r][c] := x + x / lambda. Then
  // the lower triangle is copied to the upper one.
  void (*matrixUpdate)(int64_t* P, int n, const int32_t* k, const int32_t* kappa, int shift,
                       const RlsLambda& lambda);
};

// The AVX2 set while the processor has it and the kernel mask (core/isa.h)
// allows it, else the portable set.
const RlsLmsKernels& RlsLmsFastKernels();
const RlsLmsKernels& RlsLmsPortableKernels();
const RlsLmsKernels& RlsLmsReferenceKernels();
