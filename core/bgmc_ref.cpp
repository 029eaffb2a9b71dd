// Plain BGMC coder: bits one at a time, linear symbol search, and the
// decoder reading its 16 bits of look-ahead from the stream and stepping back
// after the first pass. The fast coder in bgmc.cpp is tested against it.
#include "core/bgmc.h"

#include "core/bgmc_tables.h"
#include "core/rice.h"

namespace {

constexpr uint32_t kTop = 0x3FFFF;      // 18-bit code range
constexpr uint32_t kHalf = 0x20000;
constexpr uint32_t kQuarter = 0x10000;
constexpr uint32_t kThreeQuarters = 0x30000;

inline int ClampSubBlocks(int S) { return S < 1 ? 1 : S > 8 ? 8 : S; }

// Zero runs can be longer than one PutBits takes, so they go out 32 bits at a time. The loop gives
// up on overflow, since the writer then stays where it is and drops the rest too.
inline void PutZeros(uint64_t count, BitWriter& w) {
  while (count >= 32 && !w.overflow) {
    PutBits(0, 32, w);
    count -= 32;
  }
  if (count) PutBits(0, static_cast<unsigned>(count), w);
}

// Keeps the inclusive interval [low, high]. pending counts bits whose value is still open: each is
// the opposite of the next bit decided, so pending = 3 followed by a 1 writes 1000.
struct ArithEncoder {
  uint32_t low = 0;
  uint32_t high = kTop;
  uint64_t pending = 0;

  // Writes b and the pending opposite bits.
  void Emit(unsigned b, BitWriter& w) {
    PutBits(b, 1, w);
    if (pending) {
      if (b)
        PutZeros(pending, w);
      else
        PutOnes(pending, w);
      pending = 0;
    }
  }

  void Encode(unsigned sym, unsigned delta, const uint16_t* cf, BitWriter& w) {
    const uint64_t range = static_cast<uint64_t>(high) - low + 1;
    // The table falls, so a symbol's own entry gives its upper bound and the next entry its lower
    // one. high must be set first, as both lines need the old low. Symbol 0 has entry 16384 and
    // leaves high unchanged.
    high = low + static_cast<uint32_t>((range * cf[sym << delta]) >> 14) - 1;
    low = low + static_cast<uint32_t>((range * cf[(sym + 1) << delta]) >> 14);
    for (;;) {
      if (high < kHalf) {
        Emit(0, w);
      } else if (low >= kHalf) {
        Emit(1, w);
        low -= kHalf;
        high -= kHalf;
      } else if (low >= kQuarter && high < kThreeQuarters) {
        // The interval straddles the midpoint, so the leading bit is not known yet, only that the
        // one after it is its opposite.
        ++pending;
        low -= kQuarter;
        high -= kQuarter;
      } else {
        break;
      }
      low = 2 * low;
      high = 2 * high + 1;
    }
  }

  // After the loop the interval holds the whole second quarter (low < kQuarter) or the whole
  // third. The bits 01 or 10, with earlier pending ones between, select that quarter, so the
  // decoder is right whatever bits follow.
  void Finish(BitWriter& w) {
    ++pending;
    Emit(low >= kQuarter ? 1 : 0, w);
  }
};

struct ArithDecoder {
  uint32_t low = 0;
  uint32_t high = kTop;
  uint32_t value = 0;

  void Start(BitReader& r) { value = GetBits(18, r); }

  unsigned Decode(unsigned delta, int32_t max, const uint16_t* cf, BitReader& r) {
    const uint64_t range = static_cast<uint64_t>(high) - low + 1;
    // With the low 14 bits filled with ones, t < cf[e] holds exactly when value - low is below
    // (cf[e] * range) >> 14, the bound the encoder computed.
    const uint64_t t = ((static_cast<uint64_t>(value - low) << 14) | 0x3FFF) / range;
    const unsigned step = 1u << delta;
    const unsigned last = static_cast<unsigned>(max + 1) << delta;  // entry 0 of the table
    unsigned e = step;
    while (e < last && t < cf[e]) e += step;
    // Taking off 0x4000 before the shift equals the encoder's - 1 after it. Both bounds must match
    // the encoder's to the bit, or all later symbols go wrong.
    high = low + static_cast<uint32_t>((cf[e - step] * range - 0x4000) >> 14);
    low = low + static_cast<uint32_t>((cf[e] * range) >> 14);
    for (;;) {
      if (high >= kHalf) {
        if (low >= kHalf) {
          low -= kHalf;
          high -= kHalf;
          value -= kHalf;
        } else if (low >= kQuarter && high < kThreeQuarters) {
          low -= kQuarter;
          high -= kQuarter;
          value -= kQuarter;
        } else {
          break;
        }
      }
      low = 2 * low;
      high = 2 * high + 1;
      value = 2 * value + GetBits(1, r);
    }
    // e is the entry of the symbol's lower bound: with delta = 2, e = 12 means symbol 2, between
    // entries 8 and 12.
    return (e >> delta) - 1;
  }
};

}  // namespace

// Writes all arithmetic-coded symbols of the block first, then, in the same order, each value's
// plain low bits or Rice-coded tail. Returns the bits written, 0 for an empty block.
uint64_t BgmcEncodeBlockRef(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                            BitWriter& w) {
  if (n <= 0) return 0;
  if (first < 0) first = 0;
  S = ClampSubBlocks(S);
  const int B = BgmcB(n);
  const uint64_t before = BitsWritten(w);

  ArithEncoder coder;
  for (int j = 0; j < S; ++j) {
    const BgmcSubBlock p = BgmcDerive(s[j], sx[j], B);
    const uint16_t* cf = BgmcCumFreq[p.sx];
    const uint32_t max = static_cast<uint32_t>(p.max);
    const uint32_t esc = static_cast<uint32_t>(p.esc);
    int begin, end;
    BgmcSubBlockRange(j, S, n, first, &begin, &end);
    for (int i = begin; i < end; ++i) {
      const int32_t h = e[i] >> p.k;
      // Folds the sign into the lowest bit: 3 becomes 6 and -3 becomes 5.
      const uint32_t u = h >= 0 ? 2 * static_cast<uint32_t>(h) : 2 * ~static_cast<uint32_t>(h) + 1;
      // Symbols from esc up move one place to leave room for the escape. With esc = 74 and max =
      // 127, u = 73 stays, 74 becomes 75, and 127 or more is sent as 74.
      const uint32_t sym = u < max ? u + (u >= esc ? 1 : 0) : esc;
      coder.Encode(sym, p.delta, cf, w);
    }
  }
  coder.Finish(w);

  for (int j = 0; j < S; ++j) {
    const BgmcSubBlock p = BgmcDerive(s[j], sx[j], B);
    const uint32_t lowMask = (1u << p.k) - 1u;
    int begin, end;
    BgmcSubBlockRange(j, S, n, first, &begin, &end);
    for (int i = begin; i < end; ++i) {
      const int32_t x = e[i];
      const int32_t h = x >> p.k;
      // These tests must pick the same values that got the escape above, since that symbol alone
      // tells the decoder a tail follows. The tail's sign names the side: with half = 64 and k =
      // 2, x = 256 leaves 0 and x = -253 leaves -1.
      if (h >= p.half) {
        RicePut(static_cast<int32_t>(x - (static_cast<int64_t>(p.half) << p.k)), p.s, w);
      } else if (h <= -p.half) {
        RicePut(static_cast<int32_t>(x + (static_cast<int64_t>(p.half - 1) << p.k)), p.s, w);
      } else if (p.k) {
        PutBits(static_cast<uint32_t>(x) & lowMask, p.k, w);
      }
    }
  }
  return BitsWritten(w) - before;
}

uint64_t BgmcDecodeBlockRef(int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                            BitReader& r) {
  if (n <= 0) return 0;
  if (first < 0) first = 0;
  S = ClampSubBlocks(S);
  const int B = BgmcB(n);
  const uint64_t before = BitsRead(r);

  // First pass: the symbols, kept in e until the second pass replaces them.
  ArithDecoder coder;
  coder.Start(r);
  for (int j = 0; j < S; ++j) {
    const BgmcSubBlock p = BgmcDerive(s[j], sx[j], B);
    const uint16_t* cf = BgmcCumFreq[p.sx];
    int begin, end;
    BgmcSubBlockRange(j, S, n, first, &begin, &end);
    for (int i = begin; i < end; ++i) e[i] = static_cast<int32_t>(coder.Decode(p.delta, p.max, cf, r));
  }
  // Start read 18 bits and each doubling one more, while the encoder wrote one per doubling and
  // two in Finish. The decoder is therefore 16 bits ahead of the second pass's data.
  UngetBits(16, r);

  for (int j = 0; j < S; ++j) {
    const BgmcSubBlock p = BgmcDerive(s[j], sx[j], B);
    int begin, end;
    BgmcSubBlockRange(j, S, n, first, &begin, &end);
    for (int i = begin; i < end; ++i) {
      const int32_t sym = e[i];
      int64_t x;
      if (sym == p.esc) {
        const int32_t t = RiceGet(p.s, r);
        x = t < 0 ? t - (static_cast<int64_t>(p.half - 1) << p.k) : t + (static_cast<int64_t>(p.half) << p.k);
      } else {
        const uint32_t u = static_cast<uint32_t>(sym > p.esc ? sym - 1 : sym);
        const int64_t h = (u & 1) ? -static_cast<int64_t>((u + 1) >> 1) : static_cast<int64_t>(u >> 1);
        // The encoder's shift rounds down, so the low bits are added for negative values too: x =
        // -5 with k = 1 has h = -3 and bit 1, and -6 + 1 = -5.
        x = h * (int64_t{1} << p.k) + GetBits(p.k, r);
      }
      e[i] = static_cast<int32_t>(static_cast<uint32_t>(x));  // wraps only on damaged input
    }
  }
  return BitsRead(r) - before;
}
