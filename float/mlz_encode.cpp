#include "float/mlz_coder.h"

namespace {

// Bit-reversed bytes.
struct ReversedBytes {
  uint8_t r[256];
  constexpr ReversedBytes() : r() {
    for (int v = 0; v < 256; ++v) {
      int x = 0;
      for (int i = 0; i < 8; ++i) x |= ((v >> i) & 1) << (7 - i);
      r[v] = static_cast<uint8_t>(x);
    }
  }
};
constexpr ReversedBytes kReversed;

// The low `width` (at most 16) bits of v in reverse order: a code's bit 0
// comes first in the MSB-first bit stream.
inline uint32_t Reversed(uint32_t v, int width) {
  const uint32_t r = uint32_t(kReversed.r[v & 0xFFu]) << 8 | kReversed.r[(v >> 8) & 0xFFu];
  return r >> (16 - width);
}

}  // namespace

template <class Index>
void BasicMlzCoder<Index>::PutCode(int code, BitWriter& out, uint64_t& total) const {
  PutBits(Reversed(static_cast<uint32_t>(code), c_.width), static_cast<unsigned>(c_.width), out);
  total += static_cast<uint64_t>(c_.width);
}

// Longest dictionary string matching the input at q. The root is the full
// input byte; a string is extended by the next input byte through up to four
// children whose last byte agrees on that byte's valid bits, each explored in
// turn (depth first, in hash-probe order). A string is extended only while at
// least two input bytes remain after its end. The first string of the
// greatest length wins. Every code has one parent, so the search visits each
// dictionary string at most once.
template <class Index>
void BasicMlzCoder<Index>::LongestMatch(const uint8_t* bytes, const uint8_t* valid, int n, int q, int* code,
                                        int* length) {
  int best = bytes[q], bestLen = 1;
  stack_.clear();
  stack_.push_back(best);
  while (!stack_.empty()) {
    const int c = stack_.back();
    stack_.pop_back();
    const int len = StringLength(c);
    if (len > bestLen) {
      best = c;
      bestLen = len;
    }
    const int end = q + len - 1;
    if (n - 1 - end < 2) continue;
    int found[kMlzMaxCandidates];
    const int k = index_.Find(d_, c_.next, c, bytes[end + 1], valid[end + 1], found);
    for (int i = k - 1; i >= 0; --i) stack_.push_back(found[i]);
  }
  *code = best;
  *length = bestLen;
}

template <class Index>
uint64_t BasicMlzCoder<Index>::Encode(const uint8_t* bytes, const uint8_t* valid, int n, uint64_t limit,
                                      BitWriter& out) {
  uint64_t total = 0;
  int q = 0;
  while (q < n) {
    int k, m;
    LongestMatch(bytes, valid, n, q, &k, &m);
    PutCode(k, out, total);
    q += m;
    if (q >= n || total >= limit) break;
    if (c_.next + 1 >= c_.escape) {
      if (c_.limit >= kMlzMaxLimit) {
        // The widest codes are in use: start over instead of widening.
        PutCode(kMlzResetCode, out, total);
        Reset();
        continue;
      }
      PutCode(c_.escape, out, total);
      c_.limit *= 2;
      c_.escape = c_.limit - 1;
      ++c_.width;
    }
    AddString(c_.next, k, bytes[q], m + 1);
    ++c_.next;
  }
  return total;
}

// Both coders.
template uint64_t BasicMlzCoder<MlzChildIndex>::Encode(const uint8_t*, const uint8_t*, int, uint64_t, BitWriter&);
template uint64_t BasicMlzCoder<MlzProbeIndex>::Encode(const uint8_t*, const uint8_t*, int, uint64_t, BitWriter&);
