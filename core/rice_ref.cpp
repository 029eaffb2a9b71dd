// Bit-at-a-time Rice coder: the plain form of the code, against which the
// fast coders in rice.cpp are tested.
#include "core/rice.h"

namespace {

// One prefix bit: a one-bit is ORed into the current byte, and the byte after
// it is cleared so that the bits ahead of the position stay zero.
void PutPrefixBit(unsigned bit, BitWriter& w) {
  if (w.end - w.cur < 2) {
    w.overflow = true;
    return;
  }
  if (bit) *w.cur |= static_cast<uint8_t>(0x80u >> w.bitPos);
  w.cur[1] = 0;
  if (++w.bitPos == 8) {
    w.bitPos = 0;
    ++w.cur;
  }
}

}  // namespace

void RicePutRef(int32_t v, unsigned k, BitWriter& w) {
  if (k > 31) k = 31;
  const uint32_t u = v < 0 ? ~static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  uint64_t q;
  uint32_t rest = 0;
  if (k == 0) {
    q = 2 * static_cast<uint64_t>(u) + (v < 0 ? 1u : 0u);
  } else {
    q = u >> (k - 1);
    const uint32_t low = u & ((1u << (k - 1)) - 1u);
    rest = (v < 0 ? 0u : 1u << (k - 1)) | low;
  }
  for (uint64_t i = 0; i < q && !w.overflow; ++i) PutPrefixBit(1, w);
  PutPrefixBit(0, w);
  if (k) PutBits(rest, k, w);
}

int32_t RiceGetRef(unsigned k, BitReader& r) {
  if (k > 31) k = 31;
  uint64_t q = 0;
  while (GetBits(1, r)) ++q;
  if (q > 0xFFFFFFFFu) q = 0xFFFFFFFFu;
  if (k == 0) {
    const uint32_t half = static_cast<uint32_t>(q >> 1);
    return static_cast<int32_t>((q & 1) ? ~half : half);
  }
  const uint32_t bits = GetBits(k, r);
  const uint32_t low = bits & ((1u << (k - 1)) - 1u);
  const uint32_t u = (static_cast<uint32_t>(q) << (k - 1)) | low;
  return static_cast<int32_t>((bits >> (k - 1)) ? u : ~u);
}
