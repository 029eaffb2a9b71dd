#include "io/pcm_chunks.h"
#include "io/pcm_container.h"
#include "io/pcm_ids.h"

using namespace pcm_chunks;

// Sony Wave64: GUID chunk identifiers, 64-bit little-endian sizes that count
// the 24-byte chunk head, chunks aligned to 8 bytes.
int64_t ParseWave64(AudioFile* in, PcmFormatChunk& fmt, int64_t& samples, PcmNotes* notes) {
  using namespace pcm_ids;
  const int64_t fileSize = AudioFileSize(in);
  if (fileSize < 0) return -1;
  uint8_t guid[16];
  if (!ReadExact(in, guid, 16) || !SameGuid(guid, kW64Riff)) return -1;
  ReadU64LE(in);  // file size: the real length bounds the walk
  if (!ReadExact(in, guid, 16) || !SameGuid(guid, kW64Wave)) return Refuse(notes, -1, "Wave64 form type is not 'wave'");
  bool haveFmt = false;
  for (;;) {
    const int64_t start = TellAudioFile(in);
    if (start < 0 || !ReadExact(in, guid, 16)) return RefuseNoAudioChunk(notes, -1, "data");
    const uint64_t size = ReadU64LE(in);
    if (AudioFileEof(in)) return RefuseNoAudioChunk(notes, -1, "data");
    if (size < kW64ChunkHead)
      return Refuse(notes, -1, "Wave64 chunk size %llu (smaller than its head)", static_cast<unsigned long long>(size));
    const uint64_t content = size - kW64ChunkHead;
    if (SameGuid(guid, kW64Data)) {
      if (!haveFmt) return Refuse(notes, -1, "no format chunk before the data chunk");
      if (!UsableFormat(fmt, notes)) return -1;
      const int64_t header = start + int64_t(kW64ChunkHead);
      if (content > uint64_t(fileSize - header)) return Refuse(notes, -1, "data chunk ends before its declared size");
      samples = static_cast<int64_t>(content / fmt.blockAlign);
      return header;
    }
    if (!Fits(in, content, fileSize)) return RefuseChunkPastEnd(notes, -1, guid, content);
    uint32_t consumed = 0;
    if (SameGuid(guid, kW64Fmt)) {
      if (haveFmt) return Refuse(notes, -1, "two format chunks");
      if (ReadFormatChunk(in, content, fmt, consumed, notes) != 0) return -1;
      haveFmt = true;
    }
    // Next chunk at the 8-byte boundary after this one; the size fits in
    // the file, so rounding cannot wrap.
    const uint64_t padded = (content + 7u) & ~uint64_t(7);
    const int64_t next = start + int64_t(kW64ChunkHead) + int64_t(padded);
    if (next > fileSize || SeekAudioFile(in, next, kSeekStart) != 0) return RefuseChunkPastEnd(notes, -1, guid, content);
  }
}
