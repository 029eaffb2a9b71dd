#pragma once
#include <cstdint>

// Coding parameters of one stream, fixed for the run. Every field follows
// from the stream header, and both directions take it from there through one
// function (FrameConfigFromHeader, als/frame_setup.h), so that the encoder
// and the decoder cannot read the same header differently.
struct FrameConfig {
  int channels = 2;           // C
  int frameLength = 2048;     // N0, the nominal frame length
  int bufferLength = 2048;    // longest frame that will actually occur: min(N0, samples), at least 1;
                              // buffers are sized by it so a short stream never reserves N0 per channel
  int resolution = 16;        // W: 8, 16, 24 or 32
  int intResolution = 16;     // W_int: W, or 24 for float streams
  int32_t sampleRate = 44100;
  int maxOrder = 10;          // also the history length in front of each channel buffer
  bool adaptiveOrder = false;
  bool bgmc = false;
  bool sbPart = true;
  bool jointStereo = true;    // never with a single channel
  int bsLevel = 0;            // block-switching level: 0..5 (after reading a header: 0, 3, 4 or 5)
  int coefTable = 0;
  bool mcCoding = false;      // multi-channel coding: frames in the multi-channel layout (frame_layout.h)
  bool rlsLms = false;        // RLS-LMS: frames in the RLS-LMS layout, blocks without order and coefficients
  bool floating = false;      // float samples: the channels hold integer parts, and every frame ends with
                              // its float section (a 32-bit big-endian byte count, then the bytes)
  bool ltp = false;           // long-term prediction: every normal block carries its LTP fields
};

// What the encoder decides beyond the header.
struct EncoderOptions {
  bool lsbCheck = false;      // look for common zero low bits in every block
  int mccGroups = 0;          // channel groups of multi-channel coding (masters only inside a group)
  int rlsLmsMode = 0;         // the -z value the RLS-LMS parameter sets are loaded for
  bool orderSearch = false;   // --best: every block's order and window chosen by coded size
};
