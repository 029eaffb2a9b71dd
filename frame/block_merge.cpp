/*
 * Folds split decisions upward in a copy of the sizes, where a parent's entry holds its subtree's
 * best size before the level above compares it.
 */
#include "frame/block_merge.h"

int64_t MergeBlockSizes(const LevelSizes& levels, int g, uint32_t& bs) {
  LevelSizes work = levels;
  auto& size = work.size;
  bs = BsInfoInitial(g);
  for (int p = g; p >= 1; --p) {
    const int parents = levels.count[p - 1];
    const int children = levels.count[p];
    for (int i = 0; i < parents; ++i) {
      const int c0 = 2 * i, c1 = 2 * i + 1;
      if (c1 >= children) {
        size[p - 1][i] = size[p][c0];  // lone child of the last frame's last parent
      } else if (size[p][c0] + size[p][c1] < size[p - 1][i]) {
        size[p - 1][i] = size[p][c0] + size[p][c1];
      } else {
        // Nodes count level by level from the root: p = 2, i = 1 gives node 2.
        bs &= ~BsNodeBit((1 << (p - 1)) - 1 + i);
      }
    }
  }
  return size[0][0];
}
