#pragma once
#include <cstdint>

#include "float/float_frame.h"
#include "float/float_state.h"

// The float options of a run, from -f# (default -f3) and its gain argument.
struct FloatOptions {
  int acfMode = 1;     // # >> 1: 0 none, 1 search with retry rhythm, 2 search every frame, 3 given gain
  float gain = 0.0f;   // mode 3: its magnitude scaled into [1, 2) is A; 0, inf, NaN: no multiplier
  bool mlz = true;     // # & 1
};

// Retry counter: a channel without a multiplier searches again in mode 1
// only while its counter is at most kRetrySearches - 1 of every kRetryCycle
// frames.
constexpr int kRetryCycle = 21;
constexpr int kRetrySearches = 4;

// Chooses every channel's multiplier for the frame: sets f.ch[c].acf and
// .partial from the samples x[c][0..n) and the previous frame's multipliers
// in st (which the caller has reset at a random-access frame).
//   mode 0: none (1.0f);
//   mode 3: the gain if it fits exactly, else another channel's previous
//           multiplier that fits exactly, else with MLZ the gain as a partial
//           fit costing below n/10, else none found (0);
//   modes 1, 2: a previous 1.0f stays; a previous multiplier stays while it
//           fits exactly, or with MLZ partially below n/24; otherwise search
//           (in mode 1 after a frame without one only while the retry counter
//           is at most 3): the first candidate that fits exactly, else another
//           channel's previous multiplier that fits exactly, else with MLZ the
//           cheapest candidate below n/24 as a partial fit, else 0.
void AcfSelect(const uint32_t* const* x, int n, FloatFrame& f, FloatState& st, const FloatOptions& o);

// After AcfSelect, per channel: the shift and the integer parts I[0..n),
// f.ch[c].y filled for a multiplier; a multiplier that does not pay is
// dropped (0), and so is a partial fit without MLZ. Then the retry counter:
// 0 after a multiplier, else counted on, 20 wrapping to 0.
void ChooseIntegerParts(const uint32_t* x, int n, int c, FloatFrame& f, FloatState& st, const FloatOptions& o,
                        int32_t* intPart);
