#pragma once
#include <cstdint>

#include "io/audio_file.h"

// Conversion between interleaved PCM bytes and per-channel 32-bit samples.
//
// Sample frame i, channel j lives at byte offset (i * C + j) * w, w = 1..4.
// w = 1: unsigned with an offset of 128 (WAVE, and raw without -M), or, when
//        msbFirst is 1, signed two's complement (AIFF, and raw with -M);
// w = 2..4: two's complement, least significant byte first unless msbFirst.
// Reading sign-extends; writing stores the low w bytes.

// Bytes per stored sample for a resolution of 8, 16, 24 or 32 (else 4).
int PcmBytesPerSample(int resolution);

// In-memory forms: no file, no allocation. `width` is w in bytes.
void UnpackSamples(const uint8_t* src, int32_t* const* ch, uint32_t C, int64_t N, int width, int msbFirst);
void PackSamples(const int32_t* const* ch, uint32_t C, int64_t N, int width, int msbFirst, uint8_t* dst);
// Plain one-sample-at-a-time versions that the fast ones are checked against.
void UnpackSamplesRef(const uint8_t* src, int32_t* const* ch, uint32_t C, int64_t N, int width, int msbFirst);
void PackSamplesRef(const int32_t* const* ch, uint32_t C, int64_t N, int width, int msbFirst, uint8_t* dst);

// File readers: read C x N x w bytes into `staging` (which then holds them in
// file order, for the CRC) and spread them over the channel arrays. Bytes
// missing at the end of the file read as zero. Return the bytes read, so a
// caller can fail the frame on a short read.
int64_t ReadSamples8(int32_t* const* ch, uint32_t C, int64_t N, uint8_t* staging, AudioFile* in);
int64_t ReadSamples16(int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging, AudioFile* in);
int64_t ReadSamples24(int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging, AudioFile* in);
int64_t ReadSamples32(int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging, AudioFile* in);
// 32-bit float input: the assembled bit patterns go unchanged into `fl`.
int64_t ReadFloatSamples(uint32_t C, int64_t N, int msbFirst, uint8_t* staging, AudioFile* in, uint32_t* const* fl);

// File writers: fill `staging` with C x N x w bytes in file order and write
// them. `out` may be null (verification runs): then nothing is written and
// the result is 0. Return the bytes written.
int64_t WriteSamples8(const int32_t* const* ch, uint32_t C, int64_t N, uint8_t* staging, AudioFile* out);
int64_t WriteSamples16(const int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging, AudioFile* out);
int64_t WriteSamples24(const int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging, AudioFile* out);
int64_t WriteSamples32(const int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging, AudioFile* out);
// 32-bit float output: the bit patterns in `fl`, in the file's byte order.
int64_t WriteFloatSamples(const uint32_t* const* fl, uint32_t C, int64_t N, int msbFirst, uint8_t* staging,
                          AudioFile* out);

// By resolution (8, 16, 24, else 32). 8-bit samples are always taken as
// unsigned bytes with an offset of 128, whatever the byte order, as every ALS
// decoder writes them back; so an 8-bit AIFF (signed bytes) is coded as
// unsigned values and still restored byte for byte by any decoder.
int64_t ReadPcmSamples(int32_t* const* ch, uint32_t C, int64_t N, int resolution, int msbFirst, uint8_t* staging,
                       AudioFile* in);
int64_t WritePcmSamples(const int32_t* const* ch, uint32_t C, int64_t N, int resolution, int msbFirst, uint8_t* staging,
                        AudioFile* out);
