#pragma once
#include <cstdint>

// Coding parameters of one stream, fixed for the run once the header is known.
// The encoder fills it from its settings after deriving the header; the decoder
// from the header it read.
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
  bool lsbCheck = false;      // encoder only
  bool bgmc = false;
  bool sbPart = true;
  bool jointStereo = true;
  int bsLevel = 0;            // block-switching level 0..5 (decoder: 0, 3, 4 or 5)
  int coefTable = 0;
  bool ltp = false;
  int mccGroups = 0;          // channel-group count; non-zero means multi-channel coding
  bool mccOnly = false;
  int rlsLms = 0;
  bool floating = false;
  int raDistance = 0;         // random-access distance in frames, 0 = off
};
