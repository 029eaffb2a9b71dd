#pragma once
#include <cstddef>
#include <cstdint>

#include "io/audio_file.h"
#include "io/audio_format.h"
#include "io/pcm_notes.h"

// Recognition of the PCM containers: WAVE, AIFF, Sony Wave64, RF64 and raw.
// The parsers interpret only what they need to find the audio; every other
// byte in front of it is header, every byte behind it trailer.

// The fields of a WAVE format chunk (also used for Wave64 and RF64).
struct PcmFormatChunk {
  uint16_t formatTag = 0;  // 1 integer PCM, 3 IEEE float (extensible form mapped to these)
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t byteRate = 0;       // not used
  uint16_t blockAlign = 0;     // bytes per sample frame
  uint16_t bitsPerSample = 0;  // container width in bits
  uint16_t validBits = 0;      // extensible form: wValidBitsPerSample; else 0
};

// How the samples of an AIFF or AIFF-C file are stored.
struct AiffCoding {
  bool aifc = false;     // form type AIFC
  uint8_t msbFirst = 1;  // 0 for AIFF-C 'sowt' (little-endian integers)
  bool floating = false; // AIFF-C 'fl32' / 'FL32': 32-bit IEEE float
};

// Each parser reads from byte 0 of `in` and returns the header size (offset of
// the first audio byte, >= 0) or a negative code.
//   ParseWave: -1 not "RIFF", -2 not "WAVE", -4 format tag not accepted, -5 any other failure.
//              A data size beyond the end of the file gives the whole sample
//              frames present (noted in `notes` as dataPastEnd).
//   ParseAiff: -1 not "FORM", -2 neither "AIFF" nor "AIFC", -3 no usable "COMM" before
//              "SSND", -4 an AIFF-C compression that is not PCM, -5 no "SSND" or any
//              other failure. `coding` (if given) receives the sample coding.
//   ParseWave64, ParseRf64: -1 for every failure.
// Once a parser has recognised its container, the reason of a failure goes to
// `notes` (if given).
int64_t ParseWave(AudioFile* in, PcmFormatChunk& fmt, int64_t& samples, PcmNotes* notes = nullptr);
int64_t ParseAiff(AudioFile* in, int32_t& sampleRate, uint32_t& channels, int& bits, int64_t& samples,
                  AiffCoding* coding = nullptr, PcmNotes* notes = nullptr);
int64_t ParseWave64(AudioFile* in, PcmFormatChunk& fmt, int64_t& samples, PcmNotes* notes = nullptr);
int64_t ParseRf64(AudioFile* in, PcmFormatChunk& fmt, int64_t& samples, PcmNotes* notes = nullptr);

// The container that the first n bytes of a file announce by their form
// identifiers: kFileWave (RIFF/WAVE, BWF included), kFileAiff (FORM/AIFF or FORM/AIFC),
// kFileWave64 or kFileRf64; -1 for none of them. It needs 40 bytes to tell
// Wave64, 12 for the others. Whether the rest is usable is for the parsers.
constexpr size_t kAnnouncingBytes = 40;
int AnnouncedContainer(const uint8_t* head, size_t n);

// Sample rate from an AIFF 80-bit extended value: the top 32 mantissa bits
// shifted into place, rounded half up.
int32_t AiffSampleRate(const uint8_t extended[10]);

// Format of a headerless input, as given on the command line.
struct RawFormat {
  uint32_t channels = 2;
  int sampleType = 0;      // 0 integer, 1 32-bit float
  int wordLength = 16;     // bits per sample, 1..32
  int intResolution = 16;  // not used: the word length is the stated depth of raw input
  int32_t sampleRate = 44100;
  uint8_t msbFirst = 0;
  int64_t headerSize = 0;
  int64_t trailerSize = 0;
};

// 0 on success, -1 when the file is not a supported sound file. Fills
// `format`; sets lsbCheck when the stated depth is below the stored width (the
// low bits of every sample are then zero); never clears it. Leaves the input
// at byte 0. `notes` (if given) receives the reason for a refusal, or says
// that a WAVE was taken although its data size runs past the end of the file.
int AnalysePcm(AudioFile* in, bool rawMode, const RawFormat& raw, AudioFormat& format, bool& lsbCheck,
               PcmNotes* notes = nullptr);
