// Fast BGMC coder. It produces exactly the bits of the plain coder in
// bgmc_ref.cpp: renormalisation is computed in two runs instead of looped bit
// by bit, the arithmetic code's bits are gathered 32 at a time, the decoder
// finds symbols through a bucket index over the frequency scale
// (core/bgmc_search.h), tracks the code value as an offset within the
// interval, and takes its code bits from 64-bit loads at a position 16 bits
// ahead of the reader.
#include "core/bgmc.h"

#include <cstring>

#include "core/bgmc_low_bits_avx2.h"
#include "core/bgmc_renorm.h"
#include "core/bgmc_search.h"
#include "core/bgmc_tables.h"
#include "core/isa.h"
#include "core/rice.h"

// The coders count leading bits twice per symbol and shift by variable
// counts; the x86-64-v3 variant has LZCNT and SHLX/SHRX for them where the
// baseline has the slower BSR and shifts through CL. Integer code only, so
// both variants give the same results.

namespace {

constexpr uint32_t kTop = 0x3FFFF;  // 18-bit code range
constexpr uint32_t kHalf = 0x20000;
constexpr uint32_t kQuarter = 0x10000;
constexpr int32_t kScannedSymbols = 16;  // alphabets the decoder scans instead of indexing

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

  // A Rice-coded tail, after the bits gathered so far.
  void Rice(int32_t v, unsigned k) {
    Flush();
    RicePut(v, k, w);
  }
};

// The encoder's interval after symbol sym of reduced table cfd
// (core/bgmc_search.h): its new low end and width, and the renormalisation
// that follows; Rescale applies that to low and range.
struct Narrowing {
  uint32_t lo, width;
  BgmcRenorm r;
};

inline Narrowing Narrow(uint32_t low, uint32_t range, unsigned sym, const uint16_t* cfd) {
  const uint32_t below = static_cast<uint32_t>((uint64_t{cfd[sym + 1]} * range) >> 14);
  const uint32_t above = static_cast<uint32_t>((uint64_t{cfd[sym]} * range) >> 14);
  const uint32_t lo = low + below;
  const uint32_t width = above - below;
  return {lo, width, BgmcRenormSteps(lo, lo + width - 1)};
}

inline void Rescale(const Narrowing& t, uint32_t& low, uint32_t& range) {
  const unsigned shift = t.r.n + t.r.k;
  low = static_cast<uint32_t>((uint64_t{t.lo} << shift) & (kHalf - 1));
  range = t.width << shift;
}

// The folded part of a value's part h, 2h for h >= 0 and -2h - 1 below,
// without a branch on the sign, which is as random as the values': 2h,
// complemented when h is negative.
inline uint32_t Folded(int32_t h) { return (static_cast<uint32_t>(h) << 1) ^ static_cast<uint32_t>(h >> 31); }

// Its symbol: one up from the escape's place, the escape for folded parts
// out of the alphabet (max and above).
inline uint32_t FoldedSymbol(uint32_t u, uint32_t max, uint32_t esc) { return u < max ? u + (u >= esc ? 1 : 0) : esc; }

inline uint32_t FoldedSymbol(int32_t h, uint32_t max, uint32_t esc) { return FoldedSymbol(Folded(h), max, esc); }

// The Rice-coded tail of value x (part h = x >> k) coded as the escape
// symbol: x shifted past the alphabet's parts.
inline int32_t Tail(int32_t x, int32_t h, const BgmcSubBlock& p) {
  return h >= p.half ? static_cast<int32_t>(x - (static_cast<int64_t>(p.half) << p.k))
                     : static_cast<int32_t>(x + (static_cast<int64_t>(p.half - 1) << p.k));
}

// Whether value x (part h) is coded as the escape symbol and a tail.
inline bool EscapeTail(int32_t x, int32_t h, const BgmcSubBlock& p, int32_t* tail) {
  if (h < p.half && h > -p.half) return false;
  *tail = Tail(x, h, p);
  return true;
}

// The encoder keeps low and the width of the interval, as the decoder does.
// The bits a symbol emits are the agreeing leading bits of the new bounds,
// the first of them followed by the pending opposite bits; while few bits are
// pending (nearly always) they are formed as one number and appended at once,
// without a branch on the symbol's outcome.
struct ArithEncoder {
  static constexpr uint64_t kInlinePending = 15;  // agreeing bits (<= 17) + pending fit 32

  uint32_t low = 0;
  uint32_t range = kTop + 1;  // high - low + 1
  uint64_t pending = 0;

  // Symbol sym of reduced table cfd (core/bgmc_search.h).
  template <typename Sink>
  void Encode(unsigned sym, const uint16_t* cfd, Sink& out) {
    const Narrowing t = Narrow(low, range, sym, cfd);
    const uint32_t lo = t.lo;
    const unsigned n = t.r.n, k = t.r.k;
    if (pending <= kInlinePending) {
      // b, pending copies of 1 - b, then the other n - 1 bits: as a number of
      // n + pending bits, 2^(n + pending - 1) - 2^(n - 1) + (the n bits)
      const unsigned p = static_cast<unsigned>(pending);
      const uint32_t bits = lo >> (18 - n);
      const uint32_t value = n ? (1u << (n + p - 1)) - (1u << (n - 1)) + bits : 0u;
      out.Put(value, n ? n + p : 0u);
      pending = (n ? 0u : p) + k;
    } else if (n) {
      const unsigned b = (lo >> 17) & 1u;
      out.Put(b, 1);
      out.PutRun(b ^ 1u, pending);
      out.Put((lo >> (18 - n)) & ((1u << (n - 1)) - 1u), n - 1);
      pending = k;
    } else {
      pending += k;
    }
    Rescale(t, low, range);
  }

  template <typename Sink>
  void Finish(Sink& out) {
    const unsigned b = low >= kQuarter ? 1u : 0u;
    out.Put(b, 1);
    out.PutRun(b ^ 1u, pending + 1);
    pending = 0;
  }
};

// Bits of a reader's buffer by absolute bit position, zeros past its end.
struct BitSource {
  const uint8_t* start;
  size_t size;

  BitSource(const uint8_t* s, const uint8_t* e) : start(s), size(static_cast<size_t>(e - s)) {}

  // The 64 bits from pos on, the first in bit 63 (the last pos & 7 of them
  // are zeros).
  uint64_t Window(uint64_t pos) const {
    const uint64_t byte = pos >> 3;
    if (byte + 8 <= size) return Inside(pos);
    uint64_t v = 0;
    for (uint64_t i = byte; i < byte + 8; ++i) v = (v << 8) | (i < size ? start[i] : 0u);
    return v << (pos & 7);
  }

  // The same for a pos whose eight bytes from pos >> 3 on are all inside.
  uint64_t Inside(uint64_t pos) const {
    uint64_t v;
    std::memcpy(&v, start + (pos >> 3), 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#elif !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
    const uint8_t* p = start + (pos >> 3);
    v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
#endif
    return v << (pos & 7);
  }

  // Whether every Window from pos up to pos + bits is inside.
  bool Holds(uint64_t pos, uint64_t bits) const { return size >= 8 && ((pos + bits) >> 3) <= size - 8; }
};

// The decoder keeps the code value as its offset from low, which is what the
// symbol search needs, and the width of the interval: renormalisation shifts
// both by the same count and feeds the next code bits into the offset. The
// next symbol's point on the frequency scale is estimated as soon as the
// symbol's width is known, from the offset within the new interval before
// the shift and the code bits that follow, without waiting for the shift
// count (core/bgmc_search.h). low itself is kept for the count, and is below
// 2^17 after every symbol. The code bits taken so far end at `next` - 1, 16
// bits after the block's bits consumed.
// How the decoder finds a symbol: scanning a small alphabet, or through the
// bucket index.
enum class Search { kScan, kIndex };

struct ArithDecoder {
  uint32_t low = 0;
  uint32_t range = kTop + 1;  // high - low + 1
  uint32_t offset = 0;        // value - low, below range
  BgmcPoint point{};          // the estimate u of the next symbol's point
  uint64_t next = 0;
  const uint16_t* inverses = nullptr;

  void Start(uint64_t pos, const BitSource& in, const BgmcSearchIndex& index) {
    inverses = index.inverse;
    offset = static_cast<uint32_t>(in.Window(pos) >> (64 - 18));
    const uint32_t t = offset >> (18 - kBgmcScaleBits);  // the point itself for range 2^18
    point = {t, BgmcBucketOf(t)};
    next = pos + 18;
  }

  // The symbol (0..max) for reduced table cfd (core/bgmc_search.h).
  //
  // The symbol is the m whose bounds below = (cfd[m] range) >> 14 and above
  // = (cfd[m-1] range) >> 14 hold offset: below <= offset < above, the same
  // as the smallest m with cfd[m] <= t for t = ((offset << 14) | 0x3FFF) /
  // range. Instead of that division the search takes the estimate u of t
  // (core/bgmc_search.h) worked out at the end of the previous symbol. u is
  // at most t, so cfd[m] <= u <= t: offset is never below the bounds found,
  // and when it is at or above them (a bound between u and t, rarely) m
  // steps down.
  //
  // Small alphabets (kScan) are scanned, where the branch predictor runs
  // ahead; larger ones are searched through the bucket index. Both stop at the
  // table's last entry (0) at the latest, and the step down at m = 1, whose
  // upper bound is range.
  // kInside: the caller knows that the next code bits are inside the data.
  template <Search kSearch, bool kInside>
  unsigned Decode(const uint16_t* cfd, const uint8_t* start, const uint32_t* bounds, const BitSource& in) {
    // The next code bits are loaded first: their position is already known.
    const uint64_t window = kInside ? in.Inside(next) : in.Window(next);
    const uint32_t u = point.t;
    unsigned m;
    uint32_t cfBelow, cfAbove;
    if (kSearch == Search::kScan) {
      m = 1;
      while (cfd[m] > u) ++m;
      cfBelow = cfd[m];
      cfAbove = cfd[m - 1];
    } else {
      m = BgmcFindSymbol(cfd, start, bounds, u, point.bucket, &cfBelow, &cfAbove);
    }
    uint32_t below = static_cast<uint32_t>((uint64_t{cfBelow} * range) >> 14);
    uint32_t above = static_cast<uint32_t>((uint64_t{cfAbove} * range) >> 14);
    if (offset >= above) {
      while (offset >= above && m > 1) {
        --m;
        below = above;
        above = static_cast<uint32_t>((uint64_t{cfd[m - 1]} * range) >> 14);
      }
    }
    const uint32_t lo = low + below;
    const uint32_t width = above - below;
    const uint32_t hi = lo + width - 1;
    const uint32_t inside = offset - below;  // below width
    point = BgmcNextPoint(inside, static_cast<uint32_t>(window >> 48), BgmcInverseOf(width, inverses));
    const unsigned shift = BgmcRenormShift(lo, hi);
    low = static_cast<uint32_t>((uint64_t{lo} << shift) & (kHalf - 1));
    range = width << shift;
    offset = static_cast<uint32_t>((uint64_t{inside} << shift) | ((window >> 1) >> (63 - shift)));
    next += shift;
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

namespace {

// What the first pass codes sub-block j with: its parameters, the reduced
// frequency table, the fold limits and its range of values in the block.
struct SubBlockPass {
  BgmcSubBlock p;
  const uint16_t* cfd;
  uint32_t max, esc;
  int begin, end;
};

ORVANE_KERNEL_BODY SubBlockPass FirstPassOf(int j, int S, int n, int first, const int32_t* s, const int32_t* sx,
                                            int B, const BgmcSearchIndex& tables) {
  SubBlockPass q;
  q.p = BgmcDerive(s[j], sx[j], B);
  q.cfd = tables.Reduced(q.p.sx, q.p.delta);
  q.max = static_cast<uint32_t>(q.p.max);
  q.esc = static_cast<uint32_t>(q.p.esc);
  BgmcSubBlockRange(j, S, n, first, &q.begin, &q.end);
  return q;
}

// Both passes into `out`.
template <typename Sink>
ORVANE_KERNEL_BODY void EncodePasses(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                                     Sink& out) {
  if (first < 0) first = 0;
  S = ClampSubBlocks(S);
  const int B = BgmcB(n);
  const BgmcSearchIndex& tables = BgmcSearch();
  ArithEncoder coder;
  for (int j = 0; j < S; ++j) {
    const SubBlockPass q = FirstPassOf(j, S, n, first, s, sx, B, tables);
    for (int i = q.begin; i < q.end; ++i) coder.Encode(FoldedSymbol(e[i] >> q.p.k, q.max, q.esc), q.cfd, out);
  }
  coder.Finish(out);

  // Second pass: the low bits go through the same gathering; the (rare)
  // Rice-coded tails are written to the writer directly, after the bits
  // gathered so far.
  for (int j = 0; j < S; ++j) {
    const BgmcSubBlock p = BgmcDerive(s[j], sx[j], B);
    const uint32_t lowMask = (1u << p.k) - 1u;
    int begin, end;
    BgmcSubBlockRange(j, S, n, first, &begin, &end);
    for (int i = begin; i < end; ++i) {
      const int32_t x = e[i];
      const int32_t h = x >> p.k;
      int32_t tail;
      if (EscapeTail(x, h, p, &tail))
        out.Rice(tail, p.s);
      else
        out.Put(static_cast<uint32_t>(x) & lowMask, p.k);
    }
  }
  out.Flush();
}

ORVANE_KERNEL_BODY uint64_t EncodeBody(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n,
                                       int S, BitWriter& w) {
  if (n <= 0) return 0;
  const uint64_t before = BitsWritten(w);
  BitSink out(w);
  EncodePasses(e, first, s, sx, n, S, out);
  return BitsWritten(w) - before;
}

// The bits EncodePasses emits, counted without the emission: every
// renormalisation step of the first pass gives one bit in the end (the
// agreeing bits at once, the straddle steps as pending bits that the next
// emission or the termination writes), and the termination adds two more:
// its choice bit and the one after the pending bits. The second pass gives k
// bits per value, or its tail's Rice code instead for the (rare) values
// coded as the escape, whose folded part is at or above max.
ORVANE_KERNEL_BODY uint64_t CountBody(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n,
                                      int S) {
  if (n <= 0) return 0;
  if (first < 0) first = 0;
  S = ClampSubBlocks(S);
  const int B = BgmcB(n);
  const BgmcSearchIndex& tables = BgmcSearch();
  uint32_t low = 0, range = kTop + 1;
  uint64_t bits = 2;
  for (int j = 0; j < S; ++j) {
    const SubBlockPass q = FirstPassOf(j, S, n, first, s, sx, B, tables);
    uint64_t steps = 0;
    int64_t tailBits = 0;  // the tails' codes less the k bits counted for every value
    for (int i = q.begin; i < q.end; ++i) {
      const int32_t x = e[i];
      const int32_t h = x >> q.p.k;
      const uint32_t u = Folded(h);
      const uint32_t sym = FoldedSymbol(u, q.max, q.esc);
      const uint32_t below = static_cast<uint32_t>((uint64_t{q.cfd[sym + 1]} * range) >> 14);
      const uint32_t above = static_cast<uint32_t>((uint64_t{q.cfd[sym]} * range) >> 14);
      const uint32_t lo = low + below;
      const unsigned shift = BgmcRenormShift(lo, low + above - 1);
      range = (above - below) << shift;
      low = static_cast<uint32_t>((uint64_t{lo} << shift) & (kHalf - 1));
      steps += shift;
      if (u >= q.max) tailBits += static_cast<int64_t>(RiceCodeBits(Tail(x, h, q.p), q.p.s)) - q.p.k;
    }
    bits += steps + static_cast<uint64_t>(q.end - q.begin) * q.p.k + static_cast<uint64_t>(tailBits);
  }
  return bits;
}

ORVANE_KERNEL_BODY uint64_t DecodeBody(int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                                       BitReader& r) {
  if (n <= 0) return 0;
  if (first < 0) first = 0;
  S = ClampSubBlocks(S);
  const int B = BgmcB(n);
  const uint64_t before = BitsRead(r);

  // First pass: the symbols, kept in e until the second pass replaces them.
  const BitSource in(r.start, r.end);
  const BgmcSearchIndex& search = BgmcSearch();
  ArithDecoder coder;
  coder.Start(before, in, search);
  for (int j = 0; j < S; ++j) {
    const BgmcSubBlock p = BgmcDerive(s[j], sx[j], B);
    const uint16_t* cfd = search.Reduced(p.sx, p.delta);
    int begin, end;
    BgmcSubBlockRange(j, S, n, first, &begin, &end);
    // A symbol takes at most 16 code bits (core/bgmc_renorm.h).
    const bool inside = in.Holds(coder.next, 16 * static_cast<uint64_t>(end - begin));
    if (p.max < kScannedSymbols || p.delta >= kBgmcIndexedDeltas) {
      for (int i = begin; i < end; ++i)
        e[i] = static_cast<int32_t>(coder.Decode<Search::kScan, false>(cfd, nullptr, nullptr, in));
    } else {
      const uint8_t* start = search.start[p.sx][p.delta];
      const uint32_t* bounds = search.bounds[p.sx][p.delta];
      // Each as one register: the symbol's look-up then adds nothing to its
      // bucket's address before the load.
      __asm__("" : "+r"(start), "+r"(bounds));
      if (inside) {
        for (int i = begin; i < end; ++i)
          e[i] = static_cast<int32_t>(coder.Decode<Search::kIndex, true>(cfd, start, bounds, in));
      } else {
        for (int i = begin; i < end; ++i)
          e[i] = static_cast<int32_t>(coder.Decode<Search::kIndex, false>(cfd, start, bounds, in));
      }
    }
  }
  // The first pass ends 16 bits before the last bit taken into the code value.
  SkipBits(coder.next - 16 - before, r);

  // Second pass: low bits and tails. The low bits are read through the bit
  // source at a position kept here, whole groups of values at a time where a
  // vector variant can (core/bgmc_low_bits_avx2.h), the rest and every group
  // with an escape value by value; the reader is brought up to the position
  // for the (rare) Rice-coded tails, and at the end.
  uint64_t pos = BitsRead(r);
  for (int j = 0; j < S; ++j) {
    const BgmcSubBlock p = BgmcDerive(s[j], sx[j], B);
    const uint32_t esc = static_cast<uint32_t>(p.esc);
    const unsigned k = p.k;
    int begin, end;
    BgmcSubBlockRange(j, S, n, first, &begin, &end);
    for (int i = begin; i < end;) {
      i = BgmcLowBitsAvx2(e, i, end, esc, k, in.start, in.size, &pos);
      for (const int stop = end - i < 8 ? end : i + 8; i < stop; ++i) {
        const uint32_t sym = static_cast<uint32_t>(e[i]);
        if (sym == esc) {
          SkipBits(pos - BitsRead(r), r);
          const int32_t t = RiceGet(p.s, r);
          pos = BitsRead(r);
          const int64_t x =
              t < 0 ? t - (static_cast<int64_t>(p.half - 1) << k) : t + (static_cast<int64_t>(p.half) << k);
          e[i] = static_cast<int32_t>(static_cast<uint32_t>(x));  // wraps only on damaged input
          continue;
        }
        const uint32_t u = sym - (sym > esc ? 1u : 0u);
        // even u: u / 2; odd u: -(u + 1) / 2, as a 32-bit pattern
        const uint32_t h = (u >> 1) ^ (0u - (u & 1u));
        const uint32_t bits = static_cast<uint32_t>((in.Window(pos) >> 1) >> (63 - k));  // k <= 31
        pos += k;
        e[i] = static_cast<int32_t>((h << k) | bits);
      }
    }
  }
  SkipBits(pos - BitsRead(r), r);
  return BitsRead(r) - before;
}

uint64_t EncodePortable(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                        BitWriter& w) {
  return EncodeBody(e, first, s, sx, n, S, w);
}

uint64_t CountPortable(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S) {
  return CountBody(e, first, s, sx, n, S);
}

uint64_t DecodePortable(int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S, BitReader& r) {
  return DecodeBody(e, first, s, sx, n, S, r);
}

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_X86V3 uint64_t EncodeX86V3(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n,
                                         int S, BitWriter& w) {
  return EncodeBody(e, first, s, sx, n, S, w);
}

ORVANE_TARGET_X86V3 uint64_t CountX86V3(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n,
                                        int S) {
  return CountBody(e, first, s, sx, n, S);
}

ORVANE_TARGET_X86V3 uint64_t DecodeX86V3(int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                                         BitReader& r) {
  return DecodeBody(e, first, s, sx, n, S, r);
}
#endif

}  // namespace

uint64_t BgmcEncodeBlock(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                         BitWriter& w) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaX86V3) return EncodeX86V3(e, first, s, sx, n, S, w);
#endif
  return EncodePortable(e, first, s, sx, n, S, w);
}

uint64_t BgmcBlockBits(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaX86V3) return CountX86V3(e, first, s, sx, n, S);
#endif
  return CountPortable(e, first, s, sx, n, S);
}

uint64_t BgmcDecodeBlock(int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                         BitReader& r) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaX86V3) return DecodeX86V3(e, first, s, sx, n, S, r);
#endif
  return DecodePortable(e, first, s, sx, n, S, r);
}
