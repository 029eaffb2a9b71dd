#pragma once
#include <cstdint>

#include "tools/ltp_state.h"

// The long-term prediction of sample i from the samples e around i - lag,
//   p[i] = (64 + sum over j = -2..2 of c[j + 2] * e[i - lag + j]) >> 7,
// a 64-bit sum shifted arithmetically; samples before e[0] count as zero and
// are never read. Differences wrap modulo 2^32 in both directions, so the
// decoder inverts the encoder for every input.

// Encoder: out[i] = in[i] - p[i] for i = 0..n-1, p taken from the unfiltered
// input. in and out are separate buffers of n samples; lag >= 3.
void LtpFilter(const int32_t* in, int32_t* out, int n, int lag, const int32_t c[kLtpTaps]);

// Decoder, in place and in increasing i: e[i] += p[i], p taken from the
// samples already reconstructed (lag >= 3 makes every tap precede i).
void LtpSynthesize(int32_t* e, int n, int lag, const int32_t c[kLtpTaps]);
