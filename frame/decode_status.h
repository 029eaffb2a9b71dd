#pragma once

// What stopped the decoding of a block or a frame.
enum DecodeStatus : int {
  kDecoded = 0,
  kDamaged = 1,              // the stream ends inside the data, or a block holds codes no encoder writes
  kFloatSectionBroken = 2,   // a float section's MLZ data does not decode to the bytes it must give
  kInvalidBitStream = 3,     // multi-channel data the decoder refuses: no channel of a stage is its own
                             // master, the masters form a cycle, or a list is too long or names no channel
};
