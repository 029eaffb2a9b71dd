#pragma once
#include <cstdint>
#include <string>

// Parameters and results of the conversions between a bare stream and an MP4
// file. Zero-initialised for a run without MP4, and then nothing reads it.
struct AlsMp4Options {
  uint8_t stripRauSize = 0;     // leave the 4-byte unit size out of the MP4 samples
  uint16_t rauMode = 0;         // unit sizes restored: 0 in frames, 1 in the header, 2 none
  std::string inputPath;        // file a conversion reads
  std::string outputPath;       // file a conversion creates
  std::string sourcePath;       // file header, trailer and aux bytes are copied from
  uint64_t totalSamples = 0;    // used where the stream's sample count is 0xFFFFFFFF
  uint64_t headerSize = 0;
  uint64_t headerOffset = 0;
  uint64_t trailerSize = 0;
  uint64_t trailerOffset = 0;
  uint64_t auxSize = 0;
  uint64_t auxOffset = 0;
  uint8_t fileType = 0;         // 0xFF: take the stream header's file type
  std::string mimeType;         // goes with file type 15
  uint8_t callerKeepsSizes = 0; // 0xFFFFFFFF sizes allowed in a bare stream
  uint8_t forceOafi = 0;        // always write the 'oafi' meta box
};
