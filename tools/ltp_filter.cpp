/*
 * Subtracts a five-tap long-term prediction from a block and adds it back. Both directions share
 * one prediction routine, and the samples it reads are already restored when the decoder reaches
 * them, so the wrapping subtraction and addition cancel exactly.
 */
#include "tools/ltp_filter.h"

namespace {

// Prediction of sample i; taps before the block's first sample count as zero.
inline int32_t Prediction(const int32_t* e, int i, int lag, const int32_t* c) {
  const int first = i - lag - 2;
  // Half of the divisor 128, so the shift rounds to nearest.
  int64_t s = 64;
  if (first >= 0) {
    const int32_t* t = e + first;
    s += int64_t{c[0]} * t[0] + int64_t{c[1]} * t[1] + int64_t{c[2]} * t[2] + int64_t{c[3]} * t[3] +
         int64_t{c[4]} * t[4];
  } else {
    // Skips taps before the block: i = 10 with lag = 11 gives first = -3, so taps 3 and 4 read
    // e[0] and e[1].
    for (int j = -first; j < kLtpTaps; ++j) s += int64_t{c[j]} * e[first + j];
  }
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s >> 7)));
}

inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

void LtpFilter(const int32_t* in, int32_t* out, int n, int lag, const int32_t c[kLtpTaps]) {
  // Below lag - 2 every tap lies before the block and the prediction is 0.
  const int quiet = lag - 2 < n ? (lag - 2 > 0 ? lag - 2 : 0) : n;
  for (int i = 0; i < quiet; ++i) out[i] = in[i];
  for (int i = quiet; i < n; ++i) out[i] = WrapSub(in[i], Prediction(in, i, lag, c));
}

void LtpSynthesize(int32_t* e, int n, int lag, const int32_t c[kLtpTaps]) {
  const int quiet = lag - 2 > 0 ? lag - 2 : 0;
  for (int i = quiet; i < n; ++i) e[i] = WrapAdd(e[i], Prediction(e, i, lag, c));
}
