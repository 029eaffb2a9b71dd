#pragma once
#include <cstdint>

// Renormalisation of the BGMC arithmetic coder after a symbol, computed
// instead of looped over. The plain loop (core/bgmc_ref.cpp) doubles the
// 18-bit interval [lo, hi] while it lies in the lower half (E1), the upper
// half (E2) or the middle half (E3, a pending bit); the fast coders need the
// number of those steps, and the writer also how they split.

// The plain loop first shifts out the n leading bits where the bounds agree
// (emitting them; E1/E2), then, while low is 01... and high 10..., removes
// the second bit k times (E3); no E1/E2 step can follow an E3 step. Every
// step doubles the interval, so its width grows by 2^(n + k), and every step
// doubles low modulo 2^17, where it ends below 2^17. A symbol's interval is
// at least 4 wide (the table entries differ by at least 1 and the width
// before it is above 2^16) and ends at most 2^18 wide, so n + k is at most 16.
struct BgmcRenorm {
  unsigned n;  // agreeing leading bits (of 18)
  unsigned k;  // straddle steps
};

inline BgmcRenorm BgmcRenormSteps(uint32_t lo, uint32_t hi) {
  const uint32_t diff = (lo ^ hi) & 0x3FFFFu;
  const unsigned n = diff ? static_cast<unsigned>(__builtin_clz(diff << 14)) : 18u;
  // after the first differing bit, the run where low has a one and high a
  // zero (the low 15 bits of the complemented word are ones: never zero)
  const unsigned k = static_cast<unsigned>(__builtin_clz(~(((lo & ~hi) << n) << 15)));
  return {n, k};
}

// The step count n + k alone, for bounds lo < hi at least 4 apart in width
// (hi - lo >= 3, as every symbol's interval is), found from the width in
// fewer dependent operations. Each step doubles the width, and the steps end
// once it is above 2^16: a narrower interval always lies in one of the
// windows [0, 2^17), [2^16, 3 2^16), [2^17, 2^18) that allow a step. They
// can only go on while the width is at most 2^17, as a wider interval fits no
// window. So with s0 the smallest count that takes the width above 2^16
// there are s0 or s0 + 1 steps: s0 + 1 when the interval after s0 steps fits
// a window, which is when its bounds lie at most one multiple of 2^16 apart.
// Every step moves both bounds by the same multiple of 2^17 before doubling,
// so after s0 steps they are lo 2^s0 and hi 2^s0 + 2^s0 - 1 less one multiple
// of 2^17, and their gap in multiples of 2^16 (0, 1 or 2) is that of lo 2^s0
// and hi 2^s0 (the added low ones never carry into bit 16). With lz the
// leading zeros of hi - lo as 32 bits, s0 = lz - 15, and x 2^s0 >> 16 is
// x 2^lz >> 31. A width above 2^17 gives -1 for s0 and a gap of 0 or 1,
// so the same formula gives its count 0.
inline unsigned BgmcRenormShift(uint32_t lo, uint32_t hi) {
  const unsigned lz = static_cast<unsigned>(__builtin_clz(hi - lo));
  const uint64_t gap = ((uint64_t{hi} << lz) >> 31) - ((uint64_t{lo} << lz) >> 31);
  return lz - 14 - static_cast<unsigned>(gap >> 1);
}
