// Fuzz target: the PCM container analysis on a file made from the input,
// once by content (WAVE, AIFF, Wave64, RF64) and once as raw input whose
// format is taken from the first input bytes. Whatever the file holds, the
// analysis must not crash, must leave the file at byte 0, and a file it
// accepts must add up: header + audio + trailer = file size, with a format
// that the encoder can take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_check.h"
#include "fuzz/mem_file.h"
#include "io/audio_file.h"
#include "io/pcm_container.h"

namespace {

void CheckAccepted(const AudioFormat& f, int64_t fileSize) {
  FUZZ_CHECK(f.channels >= 1 && f.channels <= 65536);
  FUZZ_CHECK(f.resolution == 8 || f.resolution == 16 || f.resolution == 24 || f.resolution == 32);
  FUZZ_CHECK(f.floating ? f.intResolution == 24 : (f.intResolution >= 1 && f.intResolution <= f.resolution));
  FUZZ_CHECK(f.samples >= 0 && f.headerSize >= 0 && f.trailerSize >= 0);
  const int64_t frameBytes = int64_t(f.resolution / 8) * f.channels;
  FUZZ_CHECK(f.headerSize <= fileSize && f.samples <= (fileSize - f.headerSize) / frameBytes);
  FUZZ_CHECK(f.headerSize + f.samples * frameBytes + f.trailerSize == fileSize);
}

RawFormat RawFromBytes(const uint8_t* d, size_t n) {
  RawFormat raw;
  if (n < 8) return raw;
  raw.channels = 1 + (uint32_t(d[0]) | uint32_t(d[1]) << 8) % 65540;  // a few out of range
  raw.sampleType = d[2] % 3;
  raw.wordLength = int(d[3] % 40) - 2;
  raw.headerSize = int16_t(d[4] | d[5] << 8);
  raw.trailerSize = int16_t(d[6] | d[7] << 8);
  raw.msbFirst = d[2] >> 7;
  return raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemFile file("pcm");
  file.Fill(data, size);
  AudioFile* in = nullptr;
  if (OpenAudioFileForReading(file.Path(), &in) != 0) std::abort();

  for (int raw = 0; raw < 2; ++raw) {
    AudioFormat format;
    bool lsbCheck = false;
    const RawFormat rawFormat = RawFromBytes(data, size);
    // Start anywhere: the analysis rewinds itself.
    SeekAudioFile(in, static_cast<int64_t>(size / 2), 0);
    const int rc = AnalysePcm(in, raw == 1, rawFormat, format, lsbCheck);
    FUZZ_CHECK(rc == 0 || rc == -1);
    FUZZ_CHECK(TellAudioFile(in) == 0);
    if (rc == 0) CheckAccepted(format, static_cast<int64_t>(size));
  }
  CloseAudioFile(in);
  return 0;
}
