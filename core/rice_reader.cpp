// Block Rice decoder: codes in groups from a 64-bit bit buffer.
//
// The buffer holds the next `avail` unread bits at its top (avail is 56..63
// after a refill). Every bit below them is zero or already the right stream
// bit, and the stream bit after the buffered ones starts the byte at `next`;
// so a refill ORs in the eight bytes at `next` shifted down by `avail`,
// advances `next` by the whole bytes it added and sets avail |= 56. The
// address of each refill is known one group ahead, so the load never waits
// on the bits being decoded.
//
// After a refill the codes of one group take at most 56 bits: a group is G
// codes of at most qMax + 1 + k bits each, with G (qMax) chosen for k; a
// longer prefix leaves the group to be read one code at a time. So the loop
// has no bit count test per code, only branches that almost always go one
// way. A code is a count of leading ones (the prefix), one shift to bring its
// terminating zero to the top, and one shift that takes the zero and the k
// bits below it as the suffix.
//
// The fast loop reads only whole eight-byte words before the buffer's end;
// the codes near the end, and those with long prefixes, go through RiceGet,
// which yields zeros past the end. Both read the same codes the same way, so
// the values and the final position do not depend on where one ends and the
// other begins.
#include "core/rice.h"

#include "core/isa.h"
#include "io/byte_order.h"

namespace {

constexpr unsigned kGroupBits = 56;  // bits a refill guarantees
constexpr unsigned kMinPrefix = 8;   // the longest prefix a group must take

struct Grouping {
  unsigned codes;      // G
  unsigned maxPrefix;  // qMax
};

// The most codes per refill that still allow prefixes of kMinPrefix ones, and
// the longest prefix that many codes allow.
inline Grouping GroupFor(unsigned k) {
  unsigned g = kGroupBits / (kMinPrefix + 1 + k);
  if (g == 0) g = 1;
  return {g, kGroupBits / g - 1 - k};
}

// Leading ones of b, at most 63 (b all ones reads as 63).
inline unsigned LeadingOnes(uint64_t b) { return static_cast<unsigned>(__builtin_clzll(~b | 1u)); }

template <bool kZero>
ORVANE_KERNEL_BODY int GroupedCodes(int32_t* v, unsigned k, int count, BitReader& r) {
  const Grouping grp = GroupFor(k);
  const unsigned suffixShift = 63 - k;  // brings the terminator and the k bits to the bottom
  const unsigned lowMask = k ? (1u << (k - 1)) - 1u : 0u;
  int i = 0;
  if (r.end - r.cur < 15) return 0;
  // The first word, with the bits before the position shifted out; then a
  // refill from the byte after its first seven.
  uint64_t buf = LoadU64BE(r.cur) << r.bitPos;
  unsigned avail = 56 - r.bitPos;
  const uint8_t* next = r.cur + 7;
  while (i < count && r.end - next >= 8) {
    buf |= LoadU64BE(next) >> avail;
    next += (63 - avail) >> 3;
    avail |= 56;
    const int stop = count - i < static_cast<int>(grp.codes) ? count : i + static_cast<int>(grp.codes);
    bool longPrefix = false;
    for (; i < stop; ++i) {
      const unsigned ones = LeadingOnes(buf);
      if (ones > grp.maxPrefix) {
        longPrefix = true;
        break;
      }
      const uint64_t t = buf << ones;  // the terminator in the top bit
      uint32_t value;
      if (kZero) {
        value = (ones >> 1) ^ (0u - (ones & 1u));
        buf = t << 1;
        avail -= ones + 1;
      } else {
        // (branch-free: the sign is a coin toss for the predictor)
        const uint32_t rest = static_cast<uint32_t>(t >> suffixShift);
        const uint32_t u = (ones << (k - 1)) | (rest & lowMask);
        value = u ^ (((rest >> (k - 1)) & 1u) - 1u);
        buf = t << (k + 1);
        avail -= ones + 1 + k;
      }
      v[i] = static_cast<int32_t>(value);
    }
    if (longPrefix) break;
  }
  // Back to the reader's own position: `avail` bits before `next`.
  const uint64_t pos = static_cast<uint64_t>(next - r.cur) * 8 - avail;
  r.cur += pos >> 3;
  r.bitPos = static_cast<unsigned>(pos & 7);
  return i;
}

ORVANE_KERNEL_BODY uint64_t GetBlockBody(int32_t* v, unsigned k, int count, BitReader& r) {
  if (k > 31) k = 31;
  const uint64_t before = BitsRead(r);
  int i = 0;
  while (i < count) {
    const int done = k ? GroupedCodes<false>(v + i, k, count - i, r) : GroupedCodes<true>(v + i, k, count - i, r);
    i += done;
    if (i == count) break;
    v[i++] = RiceGet(k, r);  // near the end of the buffer, or a long prefix
  }
  return BitsRead(r) - before;
}

uint64_t GetBlockPortable(int32_t* v, unsigned k, int count, BitReader& r) { return GetBlockBody(v, k, count, r); }

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_X86V3 uint64_t GetBlockX86V3(int32_t* v, unsigned k, int count, BitReader& r) {
  return GetBlockBody(v, k, count, r);
}
#endif

}  // namespace

uint64_t RiceGetBlock(int32_t* v, unsigned k, int count, BitReader& r) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaX86V3) return GetBlockX86V3(v, k, count, r);
#endif
  return GetBlockPortable(v, k, count, r);
}
