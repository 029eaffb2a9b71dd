#pragma once
#include <cstdint>

#include "core/parcor_table.h"

// Quantization of PARCOR (reflection) coefficients and their conversion to
// direct-form prediction coefficients. Everything here except QuantizeParcor's
// use of floating point is integer arithmetic shared by encoder and decoder,
// so both derive identical coefficients from the same indices.
//
// Arrays are 0-based for order positions m = 1..P: element m-1 belongs to m.

// Fixed-point par[m] (Q = 20) of quantized index a for position m (1-based):
// m = 1 the companded table value, m = 2 its negation, m >= 3 the linear value
// a * 2^14 + 2^13. Indices outside -64..63 (only from damaged data) are clamped.
inline int32_t ParcorValue(int m, int32_t a) {
  if (a < kParcorIndexMin) a = kParcorIndexMin;
  if (a > kParcorIndexMax) a = kParcorIndexMax;
  if (m == 1) return ParcorTable[a + 64];
  if (m == 2) return -ParcorTable[a + 64];
  return a * (1 << (kCoefPrecision - 6)) + (1 << (kCoefPrecision - 7));
}

// Quantizes g[0..P-1] (g[m-1] = g[m]) to indices a[0..P-1] in -64..63 and their
// fixed-point values par[0..P-1]. Coefficients outside [-1, 1] are treated as
// the nearest bound, a NaN as 0.
void QuantizeParcor(const double* g, int P, int32_t* a, int32_t* par);

// One step of the conversion: turns the order-(m-1) coefficients cof[0..m-2]
// into the order-m ones cof[0..m-1] using par[m] = parM. Returns true when an
// intermediate value does not fit in 32 bits; the values are then kept modulo
// 2^32, so encoder and decoder still agree bit for bit.
bool ParcorStep(int32_t* cof, int m, int32_t parM);

// Converts par[0..P-1] to direct-form cof[0..P-1] (Q = 20). Returns true on a
// 32-bit overflow (see ParcorStep); the conversion is completed either way.
bool ParcorToLpc(const int32_t* par, int P, int32_t* cof);

// The coefficients of ParcorToLpc without looking for overflows, for the
// decoder, which has no use for the flag: the same values in fewer operations.
void ParcorToLpcUnflagged(const int32_t* par, int P, int32_t* cof);

// Plain versions, one pair at a time: the definition the fast ones are
// tested against.
bool ParcorStepRef(int32_t* cof, int m, int32_t parM);
bool ParcorToLpcRef(const int32_t* par, int P, int32_t* cof);
