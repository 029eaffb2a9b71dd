#include "io/pcm_chunks.h"
#include "io/pcm_container.h"
#include "io/pcm_ids.h"

using namespace pcm_chunks;

// RIFF/WAVE: walks the chunks up to "data". Header size = position of the
// first audio byte (12 + fmt chunk + skipped chunks + 8, pad bytes included).
int64_t ParseWave(AudioFile* in, PcmFormatChunk& fmt, int64_t& samples) {
  using namespace pcm_ids;
  const int64_t fileSize = AudioFileSize(in);
  if (fileSize < 0) return -1;
  uint8_t id[4];
  if (!ReadExact(in, id, 4) || !SameId(id, kRiff)) return -1;
  ReadU32LE(in);  // RIFF size: not trusted, the file length bounds the walk
  if (!ReadExact(in, id, 4) || !SameId(id, kWave)) return -2;
  bool haveFmt = false;
  for (;;) {
    if (!ReadExact(in, id, 4)) return -5;
    const uint32_t size = ReadU32LE(in);
    if (AudioFileEof(in)) return -5;
    if (SameId(id, kData)) {
      if (!haveFmt || !UsableFormat(fmt)) return -5;
      samples = static_cast<int64_t>(size / fmt.blockAlign);
      return TellAudioFile(in);
    }
    if (!Fits(in, size, fileSize)) return -5;
    if (SameId(id, kFmt)) {
      if (haveFmt) return -5;
      uint32_t consumed = 0;
      const int r = ReadFormatChunk(in, size, fmt, consumed);
      if (r != 0) return r;
      haveFmt = true;
      if (!Skip(in, size - consumed, fileSize)) return -5;
    } else if (!Skip(in, size, fileSize)) {
      return -5;
    }
    SkipPad(in, size, fileSize);
  }
}
