#include "io/pcm_chunks.h"
#include "io/pcm_container.h"
#include "io/pcm_ids.h"

using namespace pcm_chunks;

// RF64 (EBU Tech 3306): a RIFF/WAVE whose 32-bit sizes are 0xFFFFFFFF and
// whose real sizes stand in the 'ds64' chunk right after the form type.
int64_t ParseRf64(AudioFile* in, PcmFormatChunk& fmt, int64_t& samples, PcmNotes* notes) {
  using namespace pcm_ids;
  const int64_t fileSize = AudioFileSize(in);
  if (fileSize < 0) return -1;
  uint8_t id[4];
  if (!ReadExact(in, id, 4) || !SameId(id, kRf64)) return -1;
  if (ReadU32LE(in) != kRf64SizeMarker) return Refuse(notes, -1, "RF64 size field is not 0xFFFFFFFF");
  if (!ReadExact(in, id, 4) || !SameId(id, kWave)) return Refuse(notes, -1, "RF64 form type is not WAVE");
  if (!ReadExact(in, id, 4) || !SameId(id, kDs64)) return Refuse(notes, -1, "no ds64 chunk after the RF64 form type");
  const uint32_t ds64Size = ReadU32LE(in);
  const int64_t ds64Start = TellAudioFile(in);
  // riffSize (8), dataSize (8), sampleCount (8), table length (4).
  if (AudioFileEof(in) || ds64Size < 28 || !Fits(in, ds64Size, fileSize))
    return Refuse(notes, -1, "ds64 chunk of %u bytes is unusable", ds64Size);
  ReadU64LE(in);
  const uint64_t dataSize = ReadU64LE(in);
  const uint64_t sampleCount = ReadU64LE(in);
  const uint32_t tableLength = ReadU32LE(in);
  if (AudioFileEof(in) || uint64_t(tableLength) * 12u > ds64Size - 28u)
    return Refuse(notes, -1, "ds64 table of %u entries does not fit in its chunk", tableLength);
  // The chunk size covers the table (12 bytes per entry) and anything else
  // a writer put there.
  if (SeekAudioFile(in, ds64Start + ds64Size, kSeekStart) != 0) return -1;
  SkipPad(in, ds64Size, fileSize);

  bool haveFmt = false;
  for (;;) {
    if (!ReadExact(in, id, 4)) return RefuseNoAudioChunk(notes, -1, "data");
    const uint32_t size = ReadU32LE(in);
    if (AudioFileEof(in)) return RefuseNoAudioChunk(notes, -1, "data");
    if (SameId(id, kData)) {
      if (!haveFmt) return Refuse(notes, -1, "no format chunk before the data chunk");
      if (!UsableFormat(fmt, notes)) return -1;
      const int64_t header = TellAudioFile(in);
      // The data size is in ds64 when the chunk carries the marker, else in
      // the chunk itself. The sample count of ds64 is used only when no data
      // size is given: writers often leave it 0 for PCM.
      const uint64_t bytes = size == kRf64SizeMarker ? dataSize : size;
      uint64_t frames = bytes / fmt.blockAlign;
      if (bytes == 0) frames = sampleCount;
      if (frames == 0) return Refuse(notes, -1, "RF64 file without a data size or sample count");
      if (header < 0 || frames > uint64_t(fileSize - header) / fmt.blockAlign)
        return Refuse(notes, -1, "data chunk ends before its declared size");
      samples = static_cast<int64_t>(frames);
      return header;
    }
    if (!Fits(in, size, fileSize)) return RefuseChunkPastEnd(notes, -1, id, size);
    if (SameId(id, kFmt)) {
      uint32_t consumed = 0;
      if (haveFmt) return Refuse(notes, -1, "two format chunks");
      if (ReadFormatChunk(in, size, fmt, consumed, notes) != 0) return -1;
      haveFmt = true;
      if (!Skip(in, size - consumed, fileSize)) return RefuseChunkPastEnd(notes, -1, id, size);
    } else if (!Skip(in, size, fileSize)) {
      return RefuseChunkPastEnd(notes, -1, id, size);
    }
    SkipPad(in, size, fileSize);
  }
}
