#include "float/mlz_coder.h"

namespace {

// Reads one code of `width` bits, least significant bit first.
inline int GetCode(int width, BitReader& in) {
  const uint32_t v = GetBits(static_cast<unsigned>(width), in);
  uint32_t k = 0;
  for (int i = 0; i < width; ++i) k |= ((v >> (width - 1 - i)) & 1u) << i;
  return static_cast<int>(k);
}

}  // namespace

// Writes the string of code to out (walking the parents from its last byte
// back to the root) and returns its first byte.
template <class Index>
uint8_t BasicMlzCoder<Index>::PutString(int code, uint8_t* out) const {
  int c = code;
  for (int i = StringLength(code) - 1; i > 0; --i) {
    out[i] = d_.last[static_cast<size_t>(c)];
    c = d_.parent[static_cast<size_t>(c)];
  }
  out[0] = static_cast<uint8_t>(c);
  return out[0];
}

template <class Index>
typename BasicMlzCoder<Index>::DecodeResult BasicMlzCoder<Index>::Decode(uint8_t* out, int n, BitReader& in) {
  DecodeResult res;
  // Each call starts without a previous string: the encoder adds no string
  // across the end of one call's data and the start of the next.
  int prev = -1;
  while (res.bytes < n) {
    const int k = GetCode(c_.width, in);
    if (in.overrun) break;
    res.bits += static_cast<uint64_t>(c_.width);
    if (k == kMlzResetCode || k == kMlzAltResetCode) {
      Reset();
      prev = -1;
      continue;
    }
    if (k == kMlzFreezeCode) {
      c_.frozen = true;
      continue;
    }
    if (k > c_.limit) break;
    if (k == c_.escape) {
      c_.limit *= 2;
      ++c_.width;
      c_.escape = c_.limit - 1;
      continue;
    }
    uint8_t first;
    if (k < c_.next) {
      const int len = StringLength(k);
      if (len > n - res.bytes) break;
      first = PutString(k, out + res.bytes);
      res.bytes += len;
      if (c_.frozen) continue;
      if (prev < 0) {
        prev = k;
        continue;
      }
    } else {
      // The string the encoder added right after the previous code: that
      // string followed by its own first byte.
      if (k != c_.next || prev < 0 || c_.frozen) break;
      const int len = StringLength(prev) + 1;
      if (len > n - res.bytes) break;
      first = PutString(prev, out + res.bytes);
      out[res.bytes + len - 1] = first;
      res.bytes += len;
    }
    if (c_.next >= kMlzMaxLimit - 1) break;  // no encoder fills the dictionary this far
    AddString(c_.next, prev, first, StringLength(prev) + 1);
    ++c_.next;
    prev = k;
  }
  return res;
}

// Both coders.
template BasicMlzCoder<MlzChildIndex>::DecodeResult BasicMlzCoder<MlzChildIndex>::Decode(uint8_t*, int, BitReader&);
template BasicMlzCoder<MlzProbeIndex>::DecodeResult BasicMlzCoder<MlzProbeIndex>::Decode(uint8_t*, int, BitReader&);
