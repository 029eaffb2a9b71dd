/*
 * Moves blocks of interleaved PCM between an AudioFile and per-channel arrays by way of a staging
 * buffer the caller supplies. The readers all go through ReadAndUnpack, which reads the bytes and
 * then spreads them over the channels; the writers all go through PackAndWrite, which does the
 * reverse. The entry points differ only in the width, byte order and pointer type they hand on.
 * The staging buffer must have room for C * N * width bytes.
 */
#include "io/sample_packing.h"

#include <cstring>

namespace {

// A zero or negative N gives 0, which both helpers below take as nothing to do. Two channels of
// 1000 frames at width 3 give 6000.
int64_t FrameBytes(uint32_t C, int64_t N, int width) { return N > 0 ? int64_t(C) * N * width : 0; }

int64_t ReadAndUnpack(int32_t* const* ch, uint32_t C, int64_t N, int width, int msbFirst, uint8_t* staging,
                      AudioFile* in) {
  const int64_t bytes = FrameBytes(C, N, width);
  if (bytes == 0) return 0;
  const int64_t got = ReadAudioBytes(staging, bytes, in);
  // A short read leaves no stale bytes behind: the missing ones are zero.
  if (got < bytes) std::memset(staging + got, 0, static_cast<size_t>(bytes - got));
  // Unpacks the full block even after a short read, so all N entries of each channel are set. With
  // offset-128 bytes a zero filler becomes -128, not 0.
  UnpackSamples(staging, ch, C, N, width, msbFirst);
  return got;
}

int64_t PackAndWrite(const int32_t* const* ch, uint32_t C, int64_t N, int width, int msbFirst, uint8_t* staging,
                     AudioFile* out) {
  const int64_t bytes = FrameBytes(C, N, width);
  if (bytes == 0) return 0;
  // Packing comes before the null check on purpose: with no output file the caller still gets the
  // packed bytes in staging.
  PackSamples(ch, C, N, width, msbFirst, staging);
  return out ? WriteAudioBytes(staging, bytes, out) : 0;
}

}  // namespace

int PcmBytesPerSample(int resolution) {
  switch (resolution) {
    case 8:
      return 1;
    case 16:
      return 2;
    case 24:
      return 3;
    default:
      return 4;
  }
}

int64_t ReadSamples8(int32_t* const* ch, uint32_t C, int64_t N, uint8_t* staging, AudioFile* in) {
  return ReadAndUnpack(ch, C, N, 1, 0, staging, in);
}

int64_t ReadSamples16(int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging, AudioFile* in) {
  return ReadAndUnpack(ch, C, N, 2, msbFirst, staging, in);
}

int64_t ReadSamples24(int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging, AudioFile* in) {
  return ReadAndUnpack(ch, C, N, 3, msbFirst, staging, in);
}

int64_t ReadSamples32(int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging, AudioFile* in) {
  return ReadAndUnpack(ch, C, N, 4, msbFirst, staging, in);
}

int64_t ReadFloatSamples(uint32_t C, int64_t N, int msbFirst, uint8_t* staging, AudioFile* in, uint32_t* const* fl) {
  // The patterns are assembled exactly as 32-bit integers are; int32_t and
  // uint32_t may alias each other.
  return ReadAndUnpack(reinterpret_cast<int32_t* const*>(fl), C, N, 4, msbFirst, staging, in);
}

int64_t WriteSamples8(const int32_t* const* ch, uint32_t C, int64_t N, uint8_t* staging, AudioFile* out) {
  return PackAndWrite(ch, C, N, 1, 0, staging, out);
}

int64_t WriteSamples16(const int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging,
                       AudioFile* out) {
  return PackAndWrite(ch, C, N, 2, msbFirst, staging, out);
}

int64_t WriteSamples24(const int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging,
                       AudioFile* out) {
  return PackAndWrite(ch, C, N, 3, msbFirst, staging, out);
}

int64_t WriteSamples32(const int32_t* const* ch, uint32_t C, int64_t N, int msbFirst, uint8_t* staging,
                       AudioFile* out) {
  return PackAndWrite(ch, C, N, 4, msbFirst, staging, out);
}

int64_t WriteFloatSamples(const uint32_t* const* fl, uint32_t C, int64_t N, int msbFirst, uint8_t* staging,
                          AudioFile* out) {
  return PackAndWrite(reinterpret_cast<const int32_t* const*>(fl), C, N, 4, msbFirst, staging, out);
}

int64_t ReadPcmSamples(int32_t* const* ch, uint32_t C, int64_t N, int resolution, int msbFirst, uint8_t* staging,
                       AudioFile* in) {
  const int width = PcmBytesPerSample(resolution);
  // At width 1 the flag would select signed bytes instead of a byte order, so it is forced to 0;
  // byte 0x80 then reads as 0.
  return ReadAndUnpack(ch, C, N, width, width == 1 ? 0 : msbFirst, staging, in);
}

int64_t WritePcmSamples(const int32_t* const* ch, uint32_t C, int64_t N, int resolution, int msbFirst, uint8_t* staging,
                        AudioFile* out) {
  const int width = PcmBytesPerSample(resolution);
  // Must force the flag exactly as ReadPcmSamples does. If only the reader did, byte 0x80 would be
  // read as 0 and written back as 0x00.
  return PackAndWrite(ch, C, N, width, width == 1 ? 0 : msbFirst, staging, out);
}
