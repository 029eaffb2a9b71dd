/*
 * Turns a frame's block-switching word into stored bytes and back, and into a list of block
 * lengths. Storing and loading derive the byte count from the level, so both sides must use the
 * same one.
 */
#include "core/bs_info.h"

int BsInfoBytes(int level) {
  if (level <= 0) return 0;
  if (level <= 3) return 1;
  if (level == 4) return 2;
  return 4;
}

uint32_t BsInfoInitial(int level) {
  if (level <= 0) return 0;
  if (level == 1) return 0x40000000u;
  // Bits 30 to 28 are nodes 0 to 2, giving four quarter-frame blocks.
  if (level == 2) return 0x70000000u;
  return 0x7FFFFFFFu;
}

int StoreBsInfo(uint32_t bsInfo, int level, uint8_t* out) {
  const int bytes = BsInfoBytes(level);
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(bsInfo >> (24 - 8 * i));
  return bytes;
}

uint32_t LoadBsInfo(const uint8_t* in, size_t avail, int level) {
  const int bytes = BsInfoBytes(level);
  uint32_t bs = 0;
  for (int i = 0; i < bytes; ++i)
    bs |= static_cast<uint32_t>(static_cast<size_t>(i) < avail ? in[i] : 0) << (24 - 8 * i);
  return bs;
}

namespace {
// The depth limit caps the leaves at 32, the size of the caller's array; a split flag below an
// unsplit node is never read.
void Walk(uint32_t bs, int node, int depth, int length, int* out, int& count) {
  // Nodes below depth 5 are the 1/32 blocks: they have no split bit.
  if (depth < 5 && (bs & BsNodeBit(node))) {
    Walk(bs, 2 * node + 1, depth + 1, length >> 1, out, count);
    Walk(bs, 2 * node + 2, depth + 1, length >> 1, out, count);
  } else {
    out[count++] = length;
  }
}
}  // namespace

int BlockLengthsFromBsInfo(uint32_t bsInfo, int frameLength, int n, int* lengths) {
  int all[kMaxBlocksPerFrame];
  int count = 0;
  Walk(bsInfo, 0, 0, frameLength, all, count);
  int taken = 0;
  int64_t sum = 0;
  for (int i = 0; i < count && sum < n; ++i) {
    int len = all[i];
    if (len <= 0) continue;  // only a damaged header gives frames too short to split
    // With four blocks of 1024 and n = 3000, the third becomes 952 and the loop ends.
    if (sum + len > n) len = static_cast<int>(n - sum);
    lengths[taken++] = len;
    sum += len;
  }
  return taken;
}
