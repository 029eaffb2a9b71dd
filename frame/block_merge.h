#pragma once
#include <cstdint>

#include "core/bs_info.h"

// Sizes in bytes of the coded blocks of every block-switching level of one
// frame: size[l][i] for block i of level l (count[l] blocks; in the last frame
// a level may have fewer than 2^l).
struct LevelSizes {
  int64_t size[6][kMaxBlocksPerFrame] = {};
  int count[6] = {};
};

// Bottom-up merge into one partition: from the deepest level up, a parent
// keeps its split only when its two children together are strictly smaller
// (ties keep the parent and clear its bit); in the last frame a parent with a
// single child takes that child and stays split. Returns the total size of the
// chosen blocks; bs receives the split flags, starting from BsInfoInitial(g).
int64_t MergeBlockSizes(const LevelSizes& levels, int g, uint32_t& bs);

// Joint stereo on one block position of a pair with coded sizes qa, qb.
// The difference signal is tried only when both blocks exceed 3 bytes.
inline bool TryDifferenceBlock(int64_t qa, int64_t qb) { return qa > 3 && qb > 3; }

enum class DifferenceUse { kNone, kReplaceFirst, kReplaceSecond };

// Whether the difference block (size qd) replaces one of the pair's blocks:
// it is used when smaller than the first block or no larger than the second,
// and then replaces the larger of the two (the second on equal sizes).
inline DifferenceUse ChooseDifferenceBlock(int64_t qa, int64_t qb, int64_t qd) {
  if (!(qd < qa || qd <= qb)) return DifferenceUse::kNone;
  return qa > qb ? DifferenceUse::kReplaceFirst : DifferenceUse::kReplaceSecond;
}
