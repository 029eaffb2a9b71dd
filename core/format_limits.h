#pragma once

// Limits of the stream format that more than one layer applies.
constexpr int kMaxPredictionOrder = 1023;  // largest prediction order a block can carry (max_order)
constexpr int kMaxFrameLength = 65536;     // longest frame the frame_length field can give
