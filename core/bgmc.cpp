// Fast BGMC coder. It produces exactly the bits of the plain coder in
// bgmc_ref.cpp: renormalisation is computed in two runs instead of looped bit
// by bit, the arithmetic code's bits are gathered 32 at a time, the decoder
// finds symbols in larger alphabets by a branch-free binary search and takes its look-ahead bits
// from a cached 64-bit window at a position 16 bits ahead of the reader.
#include "core/bgmc.h"

#include "core/bgmc_tables.h"
#include "core/rice.h"

namespace {

constexpr uint32_t kTop = 0x3FFFF;  // 18-bit code range
constexpr uint32_t kHalf = 0x20000;
constexpr uint32_t kQuarter = 0x10000;

inline int ClampSubBlocks(int S) { return S < 1 ? 1 : S > 8 ? 8 : S; }

// Bits gathered in the low `count` (< 32) bits of an accumulator and written
// to the writer 32 at a time.
struct BitSink {
  BitWriter& w;
  uint64_t acc = 0;
  unsigned count = 0;

  explicit BitSink(BitWriter& writer) : w(writer) {}

  // Appends the low n (0..32) bits of v (v must fit in n bits).
  void Put(uint32_t v, unsigned n) {
    acc = (acc << n) | v;
    count += n;
    if (count >= 32) {
      count -= 32;
      PutBits(static_cast<uint32_t>(acc >> count), 32, w);
    }
  }

  // `run` copies of bit b.
  void PutRun(unsigned b, uint64_t run) {
    while (run && !w.overflow) {
      const unsigned take = run < 32 ? static_cast<unsigned>(run) : 32u;
      Put(b ? static_cast<uint32_t>((uint64_t{1} << take) - 1u) : 0u, take);
      run -= take;
    }
  }

  void Flush() {
    if (count) PutBits(static_cast<uint32_t>(acc) & ((1u << count) - 1u), count, w);
    count = 0;
  }
};

// Renormalisation in two runs, computed instead of looped over: the plain
// loop first shifts out the leading bits where low and high agree (emitting
// them; E1/E2), and then, while low is 01... and high 10..., removes the
// second bit (E3, a pending bit each). No E1/E2 step can follow an E3 step.

// Number of leading bits (of 18) in which low and high agree.
inline unsigned AgreeingBits(uint32_t low, uint32_t high) {
  const uint32_t diff = (low ^ high) & kTop;
  return diff ? static_cast<unsigned>(__builtin_clz(diff << 14)) : 18u;
}

// Number of E3 steps once low < half <= high: leading bits from bit 16 down
// where low has a one and high a zero.
inline unsigned StraddleSteps(uint32_t low, uint32_t high) {
  return static_cast<unsigned>(__builtin_clz(~((low & ~high) << 15)));
}

inline void ShiftOut(unsigned n, uint32_t& low, uint32_t& high) {
  low = (low << n) & kTop;
  high = ((high << n) | ((1u << n) - 1u)) & kTop;
}

inline void RemoveSecondBits(unsigned m, uint32_t& low, uint32_t& high) {
  low = (low << m) & (kHalf - 1);
  high = (((high << m) | ((1u << m) - 1u)) & (kHalf - 1)) | kHalf;
}

struct ArithEncoder {
  uint32_t low = 0;
  uint32_t high = kTop;
  uint64_t pending = 0;

  void Encode(unsigned sym, unsigned delta, const uint16_t* cf, BitSink& out) {
    const uint64_t range = static_cast<uint64_t>(high) - low + 1;
    high = low + static_cast<uint32_t>((range * cf[sym << delta]) >> 14) - 1;
    low = low + static_cast<uint32_t>((range * cf[(sym + 1) << delta]) >> 14);
    const unsigned n = AgreeingBits(low, high);
    if (n) {
      // the first bit, the pending opposite bits, then the other agreeing bits
      const unsigned b = (low >> 17) & 1u;
      out.Put(b, 1);
      if (pending) {
        out.PutRun(b ^ 1u, pending);
        pending = 0;
      }
      out.Put((low >> (18 - n)) & ((1u << (n - 1)) - 1u), n - 1);
      ShiftOut(n, low, high);
    }
    const unsigned m = StraddleSteps(low, high);
    if (m) {
      pending += m;
      RemoveSecondBits(m, low, high);
    }
  }

  void Finish(BitSink& out) {
    const unsigned b = low >= kQuarter ? 1u : 0u;
    out.Put(b, 1);
    out.PutRun(b ^ 1u, pending + 1);
    pending = 0;
  }
};

// Bits of a reader's buffer by absolute bit position, zeros past its end,
// through a cached window of at least 57 bits.
struct BitTap {
  const uint8_t* start;
  size_t size;
  uint64_t base = ~uint64_t{0};  // bit position of the window's first bit
  uint64_t window = 0;

  BitTap(const uint8_t* s, const uint8_t* e) : start(s), size(static_cast<size_t>(e - s)) {}

  // The n (0..57) bits at pos.
  uint64_t Bits(uint64_t pos, unsigned n) {
    if (n == 0) return 0;
    if (pos < base || pos + n > base + 57) {
      base = pos;
      const uint64_t byte = pos >> 3;
      uint64_t v = 0;
      if (byte + 8 <= size) {
        const uint8_t* p = start + byte;
        for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
      } else {
        for (uint64_t i = byte; i < byte + 8; ++i) v = (v << 8) | (i < size ? start[i] : 0u);
      }
      window = v << (pos & 7);
    }
    return (window << (pos - base)) >> (64 - n);
  }
};

// The decoder holds 18 bits of code in `value`: the bits up to position
// `next` - 1, while the block's bits consumed so far end 16 bits earlier.
struct ArithDecoder {
  uint32_t low = 0;
  uint32_t high = kTop;
  uint32_t value = 0;
  uint64_t next = 0;

  void Start(uint64_t pos, BitTap& tap) {
    value = static_cast<uint32_t>(tap.Bits(pos, 18));
    next = pos + 18;
  }

  unsigned Decode(unsigned delta, int32_t max, const uint16_t* cf, BitTap& tap) {
    const uint64_t range = static_cast<uint64_t>(high) - low + 1;
    // value - low < range <= 2^18, so the dividend fits 32 bits
    const uint32_t t = (((value - low) << 14) | 0x3FFFu) / static_cast<uint32_t>(range);
    // The symbol is the smallest m in 1..max+1 with cf[m << delta] <= t (the
    // table's last entry is 0, so m = max + 1 always qualifies). Small
    // alphabets are scanned, where the predictor does well; larger ones are
    // searched by a branch-free lower bound.
    const unsigned symbols = static_cast<unsigned>(max) + 1;
    unsigned m;
    if (symbols <= 16) {
      m = 1;
      while (m < symbols && cf[m << delta] > t) ++m;
    } else {
      unsigned b = 0, len = symbols;
      while (len > 1) {
        const unsigned half = len >> 1;
        b = cf[(b + half + 1) << delta] > t ? b + half : b;
        len -= half;
      }
      m = b + 1 + (cf[(b + 1) << delta] > t ? 1u : 0u);
      if (m > symbols) m = symbols;
    }
    const unsigned e = m << delta;
    high = low + static_cast<uint32_t>((cf[e - (1u << delta)] * range - 0x4000) >> 14);
    low = low + static_cast<uint32_t>((cf[e] * range) >> 14);

    const unsigned n = AgreeingBits(low, high);
    ShiftOut(n, low, high);
    const unsigned k = StraddleSteps(low, high);
    RemoveSecondBits(k, low, high);
    const uint64_t bits = tap.Bits(next, n + k);  // n + k is at most 35
    next += n + k;
    // the value follows low and high: n plain shifts, then k steps of
    // v -> 2 (v - 2^16) + bit, i.e. v -> 2^k (v - 2^17) + 2^17 + bits
    const uint64_t v = ((static_cast<uint64_t>(value) << n) | (bits >> k)) & kTop;
    const uint64_t tail = bits & ((1u << k) - 1u);
    value = static_cast<uint32_t>((v << k) + tail - (uint64_t{kHalf} << k) + kHalf);
    return m - 1;
  }
};

}  // namespace

int BgmcB(int n) {
  int ceilLog2 = 1;
  while (ceilLog2 < 31 && (int64_t{1} << ceilLog2) < n) ++ceilLog2;
  const int b = (ceilLog2 - 3) / 2;  // negative only for ceilLog2 = 1, clamped below
  return b < 0 ? 0 : b > 5 ? 5 : b;
}

BgmcSubBlock BgmcDerive(int32_t s, int32_t sx, int B) {
  BgmcSubBlock p;
  p.s = static_cast<unsigned>(s < 0 ? 0 : s > 31 ? 31 : s);
  p.sx = static_cast<unsigned>(sx < 0 ? 0 : sx > 15 ? 15 : sx);
  const unsigned b = static_cast<unsigned>(B < 0 ? 0 : B > 5 ? 5 : B);
  p.k = p.s >= b ? p.s - b : 0;
  p.delta = 5 - p.s + p.k;
  p.max = BgmcMaxTable[p.sx] >> p.delta;
  p.esc = BgmcEscapeTable[p.sx][p.delta];
  p.half = (p.max + 1) / 2;
  return p;
}

uint64_t BgmcEncodeBlock(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                         BitWriter& w) {
  if (n <= 0) return 0;
  if (first < 0) first = 0;
  S = ClampSubBlocks(S);
  const int B = BgmcB(n);
  const uint64_t before = BitsWritten(w);

  BitSink out(w);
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
      const uint32_t u = h >= 0 ? 2 * static_cast<uint32_t>(h) : 2 * ~static_cast<uint32_t>(h) + 1;
      const uint32_t sym = u < max ? u + (u >= esc ? 1 : 0) : esc;
      coder.Encode(sym, p.delta, cf, out);
    }
  }
  coder.Finish(out);
  out.Flush();

  for (int j = 0; j < S; ++j) {
    const BgmcSubBlock p = BgmcDerive(s[j], sx[j], B);
    const uint32_t lowMask = (1u << p.k) - 1u;
    int begin, end;
    BgmcSubBlockRange(j, S, n, first, &begin, &end);
    for (int i = begin; i < end; ++i) {
      const int32_t x = e[i];
      const int32_t h = x >> p.k;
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

uint64_t BgmcDecodeBlock(int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                         BitReader& r) {
  if (n <= 0) return 0;
  if (first < 0) first = 0;
  S = ClampSubBlocks(S);
  const int B = BgmcB(n);
  const uint64_t before = BitsRead(r);

  // First pass: the symbols, kept in e until the second pass replaces them.
  BitTap tap(r.start, r.end);
  ArithDecoder coder;
  coder.Start(before, tap);
  for (int j = 0; j < S; ++j) {
    const BgmcSubBlock p = BgmcDerive(s[j], sx[j], B);
    const uint16_t* cf = BgmcCumFreq[p.sx];
    int begin, end;
    BgmcSubBlockRange(j, S, n, first, &begin, &end);
    for (int i = begin; i < end; ++i) e[i] = static_cast<int32_t>(coder.Decode(p.delta, p.max, cf, tap));
  }
  // The first pass ends 16 bits before the last bit taken into the code value.
  SkipBits(coder.next - 16 - before, r);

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
        x = h * (int64_t{1} << p.k) + GetBits(p.k, r);
      }
      e[i] = static_cast<int32_t>(static_cast<uint32_t>(x));  // wraps only on damaged input
    }
  }
  return BitsRead(r) - before;
}
