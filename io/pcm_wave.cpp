#include "io/pcm_chunks.h"
#include "io/pcm_container.h"
#include "io/pcm_ids.h"

using namespace pcm_chunks;

// RIFF/WAVE: walks the chunks up to "data". Header size = position of the
// first audio byte (12 + fmt chunk + skipped chunks + 8, pad bytes included).
int64_t ParseWave(AudioFile* in, PcmFormatChunk& fmt, int64_t& samples, PcmNotes* notes) {
  using namespace pcm_ids;
  const int64_t fileSize = AudioFileSize(in);
  if (fileSize < 0) return -1;
  uint8_t id[4];
  char text[5];
  if (!ReadExact(in, id, 4)) return -1;
  if (SameId(id, kRifx)) return Refuse(notes, -1, "big-endian RIFF (RIFX)");
  if (!SameId(id, kRiff)) return -1;
  ReadU32LE(in);  // RIFF size: not trusted, the file length bounds the walk
  if (!ReadExact(in, id, 4)) return Refuse(notes, -2, "the file ends before the RIFF form type");
  if (!SameId(id, kWave)) return Refuse(notes, -2, "RIFF form type '%s' (not WAVE)", IdText(id, text));
  bool haveFmt = false;
  for (;;) {
    if (!ReadExact(in, id, 4)) return RefuseNoAudioChunk(notes, -5, "data");
    const uint32_t size = ReadU32LE(in);
    if (AudioFileEof(in)) return RefuseNoAudioChunk(notes, -5, "data");
    if (SameId(id, kData)) {
      if (!haveFmt) return Refuse(notes, -5, "no format chunk before the data chunk");
      if (!UsableFormat(fmt, notes)) return -5;
      const int64_t header = TellAudioFile(in);
      if (header < 0) return -5;
      // A size beyond the end of the file is what a writer on a pipe leaves
      // (0xFFFFFFFF, 0x7FFFF000) and what a cut file shows: the audio is then
      // the whole sample frames that are there.
      uint64_t bytes = size;
      const uint64_t present = static_cast<uint64_t>(fileSize - header);
      if (bytes > present) {
        if (notes) {
          notes->dataPastEnd = true;
          notes->declaredDataBytes = size;
        }
        bytes = present;
      }
      samples = static_cast<int64_t>(bytes / fmt.blockAlign);
      return header;
    }
    if (!Fits(in, size, fileSize)) return RefuseChunkPastEnd(notes, -5, id, size);
    if (SameId(id, kFmt)) {
      if (haveFmt) return Refuse(notes, -5, "two format chunks");
      uint32_t consumed = 0;
      const int r = ReadFormatChunk(in, size, fmt, consumed, notes);
      if (r != 0) return r;
      haveFmt = true;
      if (!Skip(in, size - consumed, fileSize)) return RefuseChunkPastEnd(notes, -5, id, size);
    } else if (!Skip(in, size, fileSize)) {
      return RefuseChunkPastEnd(notes, -5, id, size);
    }
    SkipPad(in, size, fileSize);
  }
}
