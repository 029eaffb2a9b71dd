/*
 * Codes a channel's entry list with one set of templates for both directions, so written and
 * parsed fields keep the same order. ListFields handles the end bit before each entry and passes
 * the entry to EntryFields, which stores the values back in normal form. The writer therefore
 * works on a copy, while the reader fills the caller's list.
 */
#include "tools/mcc_syntax.h"

#include "tools/field_io.h"
#include "tools/mcc_weight_table.h"

namespace {

struct WeightCode {
  unsigned k;
  int32_t offset;
};
constexpr WeightCode kWeightCode[kMccWeights] = {{1, 16}, {2, 14}, {1, 16},
                                                 {1, 16}, {1, 16}, {1, 16}};

template <class Io>
void EntryFields(Io& io, MccEntry& e, int channel, const MccSyntax& syntax) {
  uint32_t master = static_cast<uint32_t>(e.master);
  io.Bits(master, syntax.masterBits, static_cast<uint32_t>(syntax.channels - 1));
  e.master = static_cast<int32_t>(master);
  if (e.master == channel) {
    e = MccSelfEntry(channel);
    return;
  }
  uint32_t six = e.mode == kMccSixTap ? 1 : 0;
  io.Bits(six, 1);
  e.mode = six ? kMccSixTap : kMccThreeTap;
  const int taps = six ? kMccWeights : 3;
  for (int a = 0; a < taps; ++a)
    io.Rice(e.weights[a], kWeightCode[a].k, kWeightCode[a].offset, 0, kMccWeightTableSize - 1);
  if (!six) {
    // Weights that are not coded still get a valid index, because MccReconstruct checks all six.
    for (int a = taps; a < kMccWeights; ++a) e.weights[a] = kMccZeroWeight;
    e.lag = 0;
    return;
  }
  uint32_t negative = e.lag < 0 ? 1 : 0;
  // Lag -5 becomes negative = 1 and magnitude 2. The unsigned result would wrap for lags -2..2, so
  // a six-tap entry must not hold one.
  uint32_t magnitude = static_cast<uint32_t>((e.lag < 0 ? -int64_t{e.lag} : e.lag) - 3);
  io.Bits(negative, 1);
  io.Bits(magnitude, syntax.lagBits);
  const int32_t lag = static_cast<int32_t>(magnitude) + 3;
  e.lag = negative ? -lag : lag;
}

template <class Io>
int ListFields(Io& io, MccEntryList& list, int channel, const MccSyntax& syntax) {
  for (int s = 0;; ++s) {
    uint32_t end = s >= list.count ? 1 : 0;
    io.Bits(end, 1);
    if (end) {
      list.count = s;
      return kMccOk;
    }
    // Tested after the end bit, so a full list of five still has its closing bit read.
    if (s == kMccStages) return kMccTooManyEntries;
    EntryFields(io, list.stage[s], channel, syntax);
    if (!io.ok) return kMccBadEntry;
  }
}

}  // namespace

void WriteMccEntries(const MccEntryList& list, int channel, const MccSyntax& syntax, BitWriter& w) {
  FieldWriter io{w};
  MccEntryList copy = list;
  // Without the cap, the writer would emit a 0 bit after the fifth entry and return before the
  // closing 1.
  if (copy.count > kMccStages) copy.count = kMccStages;
  ListFields(io, copy, channel, syntax);
}

int ReadMccEntries(BitReader& r, int channel, const MccSyntax& syntax, MccEntryList& list) {
  FieldReader io{r};
  list.count = kMccStages + 1;  // the reader takes every 0 bit as another entry
  return ListFields(io, list, channel, syntax);
}
