// Block Rice decoder: codes in groups from a 64-bit bit buffer.
//
// The buffer holds the next `avail` unread bits at its top (avail is 56..63
// after a refill), inverted, so that a prefix of ones is a count of leading
// zeros. The stream bit after the buffered ones starts the byte at `next`; a
// refill clears the bits below `avail`, ORs in the eight bytes at `next`
// (inverted) shifted down by `avail`, advances `next` by the whole bytes it
// added and sets avail |= 56. It also sets the lowest bit, which no code of
// the group reaches, so that the count of leading zeros is always defined.
// The address of each refill is known one group ahead, so the load never
// waits on the bits being decoded.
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

template <bool kZero>
ORVANE_KERNEL_BODY int GroupedCodes(int32_t* v, unsigned k, int count, BitReader& r) {
  if (r.end - r.cur < 15) return 0;
  const Grouping grp = GroupFor(k);
  const unsigned codeBits = k + 1;      // the terminator and the suffix
  const unsigned suffixShift = 63 - k;  // brings them to the bottom
  const uint32_t lowMask = k ? (1u << (k - 1)) - 1u : 0u;
  const uint32_t signBit = lowMask + 1;
  const uint8_t* const lastLoad = r.end - 8;
  // The first word, with the bits before the position shifted out; the
  // refill from the byte after its first seven clears what it does not vouch for.
  uint64_t inv = ~(LoadU64BE(r.cur) << r.bitPos);
  unsigned avail = 56 - r.bitPos;
  const uint8_t* next = r.cur + 7;
  int32_t* out = v;
  int32_t* const end = v + count;
  while (out < end && next <= lastLoad) {
    inv = (inv & ~(~uint64_t{0} >> avail)) | (~LoadU64BE(next) >> avail) | 1u;
    next += (63 - avail) >> 3;
    avail |= 56;
    int32_t* const stop = end - out < static_cast<ptrdiff_t>(grp.codes) ? end : out + grp.codes;
    for (; out < stop; ++out) {
      const unsigned ones = static_cast<unsigned>(__builtin_clzll(inv));
      if (ones > grp.maxPrefix) goto leave;
      const uint64_t t = inv << ones;  // the terminator in the top bit
      uint32_t value;
      if (kZero) {
        value = (ones >> 1) ^ (0u - (ones & 1u));
        inv = t << 1;
        avail -= ones + 1;
      } else {
        // the k bits, sign first, inverted; a select rather than more shifts,
        // which compete with the ones above for fewer execution ports (and
        // no branch: the sign is a coin toss for the predictor)
        const uint32_t rest = static_cast<uint32_t>(t >> suffixShift);
        const uint32_t u = (ones << (k - 1)) | (~rest & lowMask);
        value = (rest & signBit) ? ~u : u;
        inv = t << codeBits;
        avail -= ones + codeBits;
      }
      *out = static_cast<int32_t>(value);
    }
  }
leave:
  // Back to the reader's own position: `avail` bits before `next`.
  const uint64_t pos = static_cast<uint64_t>(next - r.cur) * 8 - avail;
  r.cur += pos >> 3;
  r.bitPos = static_cast<unsigned>(pos & 7);
  return static_cast<int>(out - v);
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
