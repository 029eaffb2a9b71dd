#pragma once
#include "tools/mcc_entry.h"

// Where the taps of a multi-channel prediction sit. Sample i of the slave is
// predicted from the master's samples i-1, i, i+1 and, in six-tap mode, also
// i+lag-1, i+lag, i+lag+1. The samples i = begin .. end-1 are predicted; the
// range keeps every tap inside the block: lag <= 0 gives 1 - lag .. n-1,
// lag > 0 gives 1 .. n-lag-1 (three-tap mode uses lag 0: 1 .. n-2). The range
// may be empty.
struct MccTapRange {
  int begin;
  int end;
};

inline MccTapRange MccRangeFor(int n, int lag) {
  MccTapRange r = lag <= 0 ? MccTapRange{1 - lag, n - 1} : MccTapRange{1, n - lag - 1};
  if (r.end < r.begin) r.end = r.begin;
  return r;
}

// Offsets of the taps relative to i; returns the tap count (3 or 6).
inline int MccTapOffsets(int mode, int lag, int offset[kMccWeights]) {
  offset[0] = -1;
  offset[1] = 0;
  offset[2] = 1;
  if (mode != kMccSixTap) return 3;
  offset[3] = lag - 1;
  offset[4] = lag;
  offset[5] = lag + 1;
  return 6;
}
