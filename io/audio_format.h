#pragma once
#include <cstdint>

// Source-file type codes, carried in the stream header and the MP4 'oafi' record.
enum FileType : int {
  kFileRaw = 0,
  kFileWave = 1,
  kFileAiff = 2,
  kFileBwf = 3,
  kFileWave64 = 4,
  kFileRf64 = 5,
  kFileMime = 15,
};

// Most channels a PCM file may have: as many as a stream can carry.
constexpr uint32_t kMaxChannels = 65536;

// Description of a PCM file: found by the container analysis for the encoder,
// and filled from the stream header for the decoder.
struct AudioFormat {
  uint8_t fileType = 0;
  uint8_t msbFirst = 0;       // 1: most significant byte first
  uint32_t channels = 0;      // 1..65536
  int16_t resolution = 0;     // bits per stored sample: 8, 16, 24 or 32
  int16_t intResolution = 0;  // 24 for float; else the bit depth the file states
  uint8_t floating = 0;       // 1: 32-bit IEEE float samples
  int64_t samples = 0;        // sample frames per channel
  int32_t sampleRate = 0;     // Hz
  int64_t headerSize = 0;     // bytes before the first audio byte
  int64_t trailerSize = 0;    // bytes after the last audio byte
};

// Display name of a file type ("RAW", "WAVE", ..., "UNKNOWN").
const char* FileTypeName(int fileType);
// Extension the decoder gives its output in single-file mode ("wav", "aif", ..., "raw").
const char* FileTypeExtension(int fileType);
