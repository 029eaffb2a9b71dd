#pragma once

// What stopped the decoding of a block or a frame.
enum DecodeStatus : int {
  kDecoded = 0,
  kDamaged = 1,           // the stream ends inside the data, or a block holds codes no encoder writes
  kInvalidBitStream = 2,  // multi-channel data the decoder refuses: no channel of a stage is its own
                          // master, the masters form a cycle, or a list is too long or names no channel
};
