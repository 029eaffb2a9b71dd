#pragma once
#include <cstdint>

#include "tools/mcc_entry.h"

// Encoder: chooses a master for every channel of a block. The channels are
// split into `groups` consecutive groups of channels / groups channels (one
// group of all channels when groups does not divide the count or is below 1);
// masters are looked for only inside a channel's group.
//
// For every ordered pair (reference k, target t) of a group the cost of
// predicting t from k at their best lag (MccPairLag) is R = E_t - c^2 / e
// (E_t: energy of t, c and e: correlation and reference energy over the
// lagged range); list A holds R + e (a new master pays for its own residual),
// list B holds R (a slave of a master that is already coded). Pairs of a
// channel with itself or with a zero or constant block cost 1.8447e19; a pair
// whose cost is not a number (e = 0) costs more than any other. Walking list A
// by ascending cost makes an unassigned reference its own master and the
// target its slave; after each step list B attaches unassigned targets to
// references already assigned while their cost does not exceed the next cost
// of list A. Zero and constant blocks are their own masters and never masters
// of others; chains (a master that is itself a slave) are possible, cycles
// are not.
//
// blocks[c].residual: the block's residual after short-term and long-term
// prediction (n samples); lagRange = MccLagRange(rate). master[c] receives the
// master of every channel (its own index when it has none).
void MccAssignMasters(const MccBlock* blocks, int channels, int n, int groups, int lagRange,
                      int32_t* master);
