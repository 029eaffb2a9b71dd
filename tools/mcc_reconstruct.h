#pragma once

#include "tools/mcc_entry.h"

// Decoder: undoes the multi-channel prediction of one block position, after
// every channel's block of that position has been parsed (residuals decoded,
// entry lists read with ReadMccEntries) and before any channel's long-term
// and short-term synthesis.
//
// blocks[c].residual: n samples per channel. Zero and constant blocks
// (normal = false) are first expanded to n copies of constValue (0 for a zero
// block) so that they can serve as masters. Then the stages run from 4 down
// to 0; in each, the channels that are their own masters are done, and passes
// over the channels in index order add the prediction (MccAddPrediction) to
// every channel whose master is done, until all are done.
//
// Returns kMccOk, or, leaving the residuals partly reconstructed:
// kMccNoSelfMaster when a stage has no channel that is its own master,
// kMccMasterCycle when a pass makes no progress (the masters form a cycle),
// kMccBadEntry when an entry has a master index beyond the channels, a weight
// index outside the table or an unknown mode. The caller reports each of
// these as "\nInvalid bit stream!\n".
int MccReconstruct(const MccBlock* blocks, const MccEntryList* lists, int channels, int n);
