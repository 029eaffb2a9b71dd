#pragma once
#include <cstdint>
#include <vector>

#include "als/encoder_settings.h"
#include "als/stream_header.h"

// What the encoder's header step works out from its settings before it
// writes anything.
struct DerivedStream {
  StreamHeader header;        // every field as it will be written
  int64_t frames = 0;         // F
  int64_t lastLength = 0;     // samples in the last frame
  int raDistance = 0;         // frames between random-access frames, 0 = off
  int64_t units = 0;          // random-access units U
  int64_t headerBytes = 0;    // PCM header bytes stored in the stream
  int64_t trailerBytes = 0;   // PCM trailer bytes stored in the stream
  bool rearranged = false;    // settings.channelOrder is in force
};

// Runs the derivation in its fixed order, completing `s` where the rules
// change a setting (adaptive order, joint stereo, channel groups, the channel
// order, the frame length). oafi: the stream is an intermediate file for an
// MP4 output whose 'oafi' record keeps the PCM header and trailer. A sample
// count of 0xFFFFFFFF or more is written as that marker; whether the stream
// may carry it is the caller's check. Returns 0, or the header step's code
// -3, -5 or -6.
int DeriveStream(EncoderSettings& s, bool oafi, DerivedStream& d);
