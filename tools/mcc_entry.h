#pragma once
#include <cstdint>

// Multi-channel coding: the residual of a slave channel is predicted from the
// residual of its master channel (three weighted taps around the same sample,
// or those and three more around a shifted position) and only the difference
// is coded. These are the per-block records both directions share.

constexpr int kMccStages = 5;           // entries a channel can hold in one block
constexpr int kMccWeights = 6;          // taps of the six-tap mode
constexpr int32_t kMccZeroWeight = 16;  // MccWeightTable index of weight 0

enum MccMode : int16_t { kMccNone = 0, kMccThreeTap = 1, kMccSixTap = 2 };

// Results; the negative ones mean a damaged stream, which the decoder answers
// with "\nInvalid bit stream!\n" and exit status 1.
enum MccStatus : int {
  kMccOk = 0,
  kMccNoSelfMaster = -1,    // a stage in which no channel is its own master
  kMccMasterCycle = -2,     // a pass without progress: the masters form a cycle
  kMccTooManyEntries = -3,  // more than kMccStages entries for one channel
  kMccBadEntry = -4,        // a master index beyond the channels, a weight outside the table
};

struct MccEntry {
  int32_t master = 0;                 // the channel's own index: no prediction
  int16_t mode = kMccNone;            // MccMode
  int32_t weights[kMccWeights] = {};  // MccWeightTable indices 0..31 (three-tap: first three)
  int32_t lag = 0;                    // six-tap: shift, magnitude 3 .. lag range + 2
};

// The entry of a channel without prediction.
inline MccEntry MccSelfEntry(int channel) {
  MccEntry e;
  e.master = channel;
  for (int32_t& w : e.weights) w = kMccZeroWeight;
  return e;
}

// A channel's entries in one block, stage 0 first. count is how many the
// block's list holds: the encoder writes 0 or 1, the parser reads up to
// kMccStages; stages at and after count stay as MccResetEntries left them.
struct MccEntryList {
  MccEntry stage[kMccStages];
  int count = 0;
};

// One channel's block as the tool sees it.
struct MccBlock {
  int32_t* residual = nullptr;  // the block's n residual samples
  bool normal = true;           // false: a zero or constant block, never a master nor a slave
  int32_t constValue = 0;       // decoder: the value a zero (0) or constant block expands to
};

// Start of every block, both sides: every stage of every channel becomes
// master = own index, mode none, weights kMccZeroWeight, lag 0; lists empty.
void MccResetEntries(MccEntryList* lists, int channels);

// Width of a master index: the bits of max(channels - 1, 1).
unsigned MccMasterBits(int channels);

// Lag range by sampling rate (32 up to 48000 Hz, 64 up to 96000 Hz, 128
// above) and the width of a lag magnitude (5, 6, 7 bits).
inline int MccLagRange(int64_t rate) { return rate < 48001 ? 32 : rate < 96001 ? 64 : 128; }
inline unsigned MccLagBits(int64_t rate) { return rate < 48001 ? 5 : rate < 96001 ? 6 : 7; }
