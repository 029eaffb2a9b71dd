#pragma once
#include <cstddef>
#include <cstdint>

// The block-switching word: bit 31 marks an independently coded channel pair;
// bits 30..0 are the split flags of a binary tree in breadth-first order
// (node n at bit 30 - n, children 2n + 1 and 2n + 2). Only the top 1, 2 or 4
// bytes are stored, by block-switching level.

constexpr uint32_t kBsIndependent = 0x80000000u;
constexpr int kMaxBlocksPerFrame = 32;

// Bytes of the stored word: 0 for level 0, 1 up to level 3, 2 for 4, 4 for 5.
int BsInfoBytes(int level);

// Initial word of the encoder's merge at a level: every node the level can
// split is set, all others clear.
uint32_t BsInfoInitial(int level);

// Writes the stored bytes of the word (BsInfoBytes(level) of them, the top
// ones first) at out; returns their count.
int StoreBsInfo(uint32_t bsInfo, int level, uint8_t* out);

// Reads the word a level stores from in[0..avail); bytes missing at the end
// of a damaged stream read as zeros.
uint32_t LoadBsInfo(const uint8_t* in, size_t avail, int level);

// Bit of tree node n.
inline uint32_t BsNodeBit(int node) { return 1u << (30 - node); }

// Block lengths of a frame from its word: walks the tree depth first with
// lengths frameLength >> depth. With n below frameLength (the last frame) the
// list is cut: blocks are taken while their running sum is below n and the
// last one is shortened to end at n. Returns the number of blocks (1..32).
int BlockLengthsFromBsInfo(uint32_t bsInfo, int frameLength, int n, int* lengths);
