/*
 * Holds a unit's coded blocks level by level and copies out those of the chosen partition. A
 * level's blocks lie back to back, cut apart by offsets, while the sizes feed the merge. Clear
 * comes first, then appends in time order, then Merge for the flags and Emit with them.
 */
#include "frame/level_store.h"

#include "frame/block_merge.h"

void AppendBsInfo(uint32_t bs, int g, std::vector<uint8_t>& out) {
  uint8_t bytes[4];
  // StoreBsInfo fills `bytes` before insert reads them, and returns how many to append.
  out.insert(out.end(), bytes, bytes + StoreBsInfo(bs, g, bytes));
}

void LevelStore::Clear(int g) {
  for (int l = 0; l <= g; ++l) {
    levels_[l].bytes.Clear();
    levels_[l].count = 0;
    levels_[l].offset[0] = 0;
  }
}

void LevelStore::Append(int level, const ByteBuffer& a, const ByteBuffer* b) {
  Level& lv = levels_[level];
  lv.bytes.Append(a.data(), a.size());
  int64_t s = static_cast<int64_t>(a.size());
  if (b) {
    lv.bytes.Append(b->data(), b->size());
    s += static_cast<int64_t>(b->size());
  }
  lv.size[lv.count] = s;
  lv.offset[++lv.count] = lv.bytes.size();
}

void LevelStore::AppendSize(int level, int64_t size) {
  Level& lv = levels_[level];
  lv.size[lv.count] = size;
  // No bytes came in, so this position is an empty range and only its size counts.
  lv.offset[++lv.count] = lv.bytes.size();
}

int64_t LevelStore::Merge(int g, uint32_t& bs) const {
  LevelSizes sizes;
  for (int l = 0; l <= g; ++l) {
    sizes.count[l] = levels_[l].count;
    for (int i = 0; i < levels_[l].count; ++i) sizes.size[l][i] = levels_[l].size[i];
  }
  return MergeBlockSizes(sizes, g, bs);
}

void LevelStore::Emit(int g, uint32_t bs, std::vector<uint8_t>& out) const { EmitNode(g, bs, 0, 0, out); }

void LevelStore::EmitMerged(int g, std::vector<uint8_t>& out) const {
  const ByteBuffer& whole = levels_[0].bytes;
  if (g == 0) {
    out.insert(out.end(), whole.data(), whole.data() + whole.size());
    return;
  }
  uint32_t bs;
  Merge(g, bs);
  AppendBsInfo(bs, g, out);
  Emit(g, bs, out);
}

// Follows the split flags down from block i of level l.
void LevelStore::EmitNode(int g, uint32_t bs, int l, int i, std::vector<uint8_t>& out) const {
  if (Split(g, bs, l, i)) {
    EmitNode(g, bs, l + 1, 2 * i, out);
    // A short frame may lack the second child: with 3 positions on the level below, position 1 has
    // child 2 but no child 3.
    if (2 * i + 1 < levels_[l + 1].count) EmitNode(g, bs, l + 1, 2 * i + 1, out);
    return;
  }
  const Level& lv = levels_[l];
  out.insert(out.end(), lv.bytes.data() + lv.offset[i], lv.bytes.data() + lv.offset[i + 1]);
}
