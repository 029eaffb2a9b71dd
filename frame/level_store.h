#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bs_info.h"
#include "frame/byte_buffer.h"

constexpr int kMaxBlockSwitchingLevel = 5;

// Appends the stored bytes of a bs_info word for level g.
void AppendBsInfo(uint32_t bs, int g, std::vector<uint8_t>& out);

// The coded blocks of one unit at every block-switching level 0..g, for the
// encoder's bottom-up merge: per level the blocks' bytes in time order and
// the size of every block position (for a pair both channels' blocks
// together).
class LevelStore {
 public:
  // Empties levels 0..g; capacity is kept.
  void Clear(int g);
  // Appends the block position's blocks to level l: a, then b if given.
  void Append(int level, const ByteBuffer& a, const ByteBuffer* b);
  // Merges the levels into one partition (MergeBlockSizes); returns its
  // size in bytes, bs receives the split flags.
  int64_t Merge(int g, uint32_t& bs) const;
  // Appends the blocks that the split flags choose, in time order.
  void Emit(int g, uint32_t bs, std::vector<uint8_t>& out) const;
  // A unit with one partition: merges the levels and appends the bs_info
  // word and the chosen blocks (level 0 alone, without bs_info, when g is 0).
  void EmitMerged(int g, std::vector<uint8_t>& out) const;
  // Sizes alone, for blocks kept elsewhere until the merge has chosen:
  // appends a block position of `size` bytes to level l.
  void AppendSize(int level, int64_t size);
  // Calls write(l, i) for every block position (l, i) that the split flags
  // choose, in time order.
  template <typename Write>
  void EmitWith(int g, uint32_t bs, Write&& write) const {
    EmitNodeWith(g, bs, 0, 0, write);
  }

  // Level l as it stands: every block position's bytes.
  const ByteBuffer& Bytes(int level) const { return levels_[level].bytes; }

 private:
  struct Level {
    ByteBuffer bytes;
    size_t offset[kMaxBlocksPerFrame + 1] = {};
    int64_t size[kMaxBlocksPerFrame] = {};
    int count = 0;
  };
  void EmitNode(int g, uint32_t bs, int l, int i, std::vector<uint8_t>& out) const;
  // Whether position i of level l is replaced by its children.
  bool Split(int g, uint32_t bs, int l, int i) const {
    return l < g && l < kMaxBlockSwitchingLevel && (bs & BsNodeBit((1 << l) - 1 + i)) &&
           2 * i < levels_[l + 1].count;
  }
  template <typename Write>
  void EmitNodeWith(int g, uint32_t bs, int l, int i, Write& write) const {
    if (Split(g, bs, l, i)) {
      EmitNodeWith(g, bs, l + 1, 2 * i, write);
      if (2 * i + 1 < levels_[l + 1].count) EmitNodeWith(g, bs, l + 1, 2 * i + 1, write);
      return;
    }
    write(l, i);
  }

  Level levels_[kMaxBlockSwitchingLevel + 1];
};
