/*
 * Resets the entry lists and sizes the master index field.
 */
#include "tools/mcc_entry.h"

void MccResetEntries(MccEntryList* lists, int channels) {
  for (int c = 0; c < channels; ++c) {
    for (MccEntry& e : lists[c].stage) e = MccSelfEntry(c);
    lists[c].count = 0;
  }
}

unsigned MccMasterBits(int channels) {
  // One channel still takes one bit; 4 channels give v = 3 and 2 bits, 5 give 3.
  uint32_t v = channels - 1 > 1 ? static_cast<uint32_t>(channels - 1) : 1u;
  unsigned bits = 0;
  while (v) {
    ++bits;
    v >>= 1;
  }
  return bits;
}
