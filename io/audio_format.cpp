/*
 * Maps file type codes to fixed strings through two switches.
 */
#include "io/audio_format.h"

const char* FileTypeName(int fileType) {
  switch (fileType) {
    case kFileRaw: return "RAW";
    case kFileWave: return "WAVE";
    case kFileAiff: return "AIFF";
    case kFileBwf: return "BWF";
    case kFileWave64: return "Sony Wave64";
    case kFileRf64: return "BWF with RF64";
    default: return "UNKNOWN";
  }
}

// Codes without a case share the default: kFileRaw gives "raw", and so does kFileMime, which
// FileTypeName shows as "UNKNOWN".
const char* FileTypeExtension(int fileType) {
  switch (fileType) {
    case kFileWave: return "wav";
    case kFileAiff: return "aif";
    case kFileBwf: return "bwf";
    case kFileWave64: return "w64";
    case kFileRf64: return "bwf";
    default: return "raw";
  }
}
