// Exact sizes of Rice-coded runs, counted instead of written: the encoder's
// searches compare candidate blocks by these and write only the one chosen.
#include "core/rice.h"

#include "core/isa.h"

namespace {

// The code of v is q + 1 + k bits with q = u >> (k - 1) (k >= 1), or
// 2 u + sign + 1 bits with k = 0, where u = v for v >= 0 and ~v otherwise
// (for k = 0 that is the folded value (v << 1) ^ (v >> 31) plus 1). The sums
// stay exact in 64 bits and vectorise.
ORVANE_KERNEL_BODY uint64_t BlockBitsBody(const int32_t* v, unsigned k, int count) {
  if (count <= 0) return 0;
  if (k > 31) k = 31;
  uint64_t sum = 0;
  if (k == 0) {
    for (int i = 0; i < count; ++i)
      sum += (static_cast<uint32_t>(v[i]) << 1) ^ static_cast<uint32_t>(v[i] >> 31);
    return sum + static_cast<uint64_t>(count);
  }
  const unsigned shift = k - 1;
  for (int i = 0; i < count; ++i) sum += static_cast<uint32_t>(v[i] ^ (v[i] >> 31)) >> shift;
  return sum + static_cast<uint64_t>(count) * (1 + k);
}

uint64_t BlockBitsPortable(const int32_t* v, unsigned k, int count) { return BlockBitsBody(v, k, count); }

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 uint64_t BlockBitsAvx2(const int32_t* v, unsigned k, int count) {
  return BlockBitsBody(v, k, count);
}
#endif

}  // namespace

uint64_t RiceBlockBits(const int32_t* v, unsigned k, int count) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return BlockBitsAvx2(v, k, count);
#endif
  return BlockBitsPortable(v, k, count);
}

uint64_t RiceBlockBitsRef(const int32_t* v, unsigned k, int count) {
  uint64_t bits = 0;
  for (int i = 0; i < count; ++i) bits += RiceCodeBits(v[i], k);
  return bits;
}
