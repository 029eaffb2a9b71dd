#pragma once
#include <cstdint>

#include "core/bit_reader.h"
#include "core/bit_writer.h"

// Signed Rice codes, the workhorse code of the block syntax.
//
// A code is a unary prefix (q one-bits and a terminating zero) followed by k
// bits. With k = 0 the value is folded (0, -1, 1, -2, ... -> q = 0, 1, 2, 3,
// ...). With k >= 1, u = v for v >= 0 and u = ~v otherwise; q = u >> (k - 1)
// and the k bits are a sign bit (1 for v >= 0) and the low k - 1 bits of u.
// There is no escape and no limit on q. k is 0..31; larger k are treated as 31.

// Appends the code of v with parameter k.
void RicePut(int32_t v, unsigned k, BitWriter& w);

// Reads one code with parameter k. A prefix that runs past the end of the
// reader's buffer ends there (the reader yields zeros), so damaged input
// always terminates; the value is then meaningless but well defined.
int32_t RiceGet(unsigned k, BitReader& r);

// Codes count values with one parameter; returns the number of bits written.
uint64_t RicePutBlock(const int32_t* v, unsigned k, int count, BitWriter& w);

// The bits RicePutBlock writes for the same values, counted without writing.
uint64_t RiceBlockBits(const int32_t* v, unsigned k, int count);

// Decodes count values with one parameter; returns the number of bits read.
uint64_t RiceGetBlock(int32_t* v, unsigned k, int count, BitReader& r);

// Code parameter for a run of residuals from their mean magnitude m:
// k = round(log2(1.386 m)), 0 for m <= 0.5288048725 (and for count <= 0).
// *fine (if not null) receives the sixteenths of that logarithm (0..15) that
// BGMC combines with k as 16 k + fine.
int16_t EstimateRiceParameter(const int32_t* x, int count, int* fine);

// The same from the mean magnitude m itself.
int16_t RiceParameterFromMean(double m, int* fine);

// Length in bits of the code of v with parameter k.
inline uint64_t RiceCodeBits(int32_t v, unsigned k) {
  if (k > 31) k = 31;
  const uint32_t u = v < 0 ? ~static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (k == 0) return 2 * static_cast<uint64_t>(u) + (v < 0 ? 1u : 0u) + 1;
  return static_cast<uint64_t>(u >> (k - 1)) + 1 + k;
}

// Plain versions that move one prefix bit at a time, kept as the reference
// the fast coders are checked against.
void RicePutRef(int32_t v, unsigned k, BitWriter& w);
// RiceBlockBits as a plain sum of RiceCodeBits.
uint64_t RiceBlockBitsRef(const int32_t* v, unsigned k, int count);
int32_t RiceGetRef(unsigned k, BitReader& r);
