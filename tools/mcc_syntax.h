#pragma once
#include <cstdint>

#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "tools/mcc_entry.h"

// The entry list at the end of every block of every channel (zero and
// constant blocks included) in a multi-channel frame. Each entry is preceded
// by a 0 bit and the list is closed by a 1 bit. An entry is the master index
// (MccMasterBits wide); when the master is another channel there follow the
// six-tap flag (mode - 1), the weights as signed Rice codes of index - offset
// (weight 0: k 1 offset 16, weight 1: k 2 offset 14, weight 2: k 1 offset 16;
// six-tap also weights 3..5: k 1 offset 16), and in six-tap mode the lag as a
// sign bit (1: negative) and its magnitude minus 3 in MccLagBits(rate) bits.

struct MccSyntax {
  int channels;
  unsigned masterBits;
  unsigned lagBits;
};

inline MccSyntax MccSyntaxFor(int channels, int64_t rate) {
  return {channels, MccMasterBits(channels), MccLagBits(rate)};
}

// Writes the first list.count entries of channel `channel` (the encoder
// writes one entry for a channel that uses the tool, none otherwise).
void WriteMccEntries(const MccEntryList& list, int channel, const MccSyntax& syntax, BitWriter& w);

// Reads a list into stages 0, 1, .. of `list` and sets list.count; the
// stages after the list keep what they held (MccResetEntries at the block's
// start leaves them without prediction). An entry whose master is the channel
// itself gets mode none; a three-tap entry has weights 3..5 at 16 and lag 0.
// Returns kMccOk, kMccTooManyEntries for a sixth entry, or kMccBadEntry for a
// master index beyond the channels or a weight outside the table.
int ReadMccEntries(BitReader& r, int channel, const MccSyntax& syntax, MccEntryList& list);
