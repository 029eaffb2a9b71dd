/*
 * Bounded reading steps from which the WAVE, RF64 and Wave64 parsers build their chunk walks. Fits
 * turns the current position and the file length into a bytes-left test, and Skip and SkipPad ask
 * it before they move. A parser hands a format chunk to ReadFormatChunk, moves past whatever that
 * left unread, and calls UsableFormat before it divides by blockAlign. The file position is shared
 * state, so each step relies on where the previous one stopped.
 */
#include "io/pcm_chunks.h"

#include <cstring>

#include "io/pcm_ids.h"

namespace pcm_chunks {

bool ReadExact(AudioFile* in, void* buffer, int n) {
  return ReadItems(buffer, 1, static_cast<size_t>(n), in) == static_cast<size_t>(n);
}

bool SameId(const uint8_t* a, const char id[4]) { return std::memcmp(a, id, 4) == 0; }

bool SameGuid(const uint8_t* a, const uint8_t guid[16]) { return std::memcmp(a, guid, 16) == 0; }

bool Fits(AudioFile* in, uint64_t n, int64_t fileSize) {
  const int64_t pos = TellAudioFile(in);
  // A position past the end would make the difference below negative, and the cast would turn it
  // into a huge allowance.
  if (pos < 0 || pos > fileSize) return false;
  // Comparing with the bytes left avoids a sum that a huge n could wrap: at position 90 of 100, 10
  // fits and 11 does not.
  return n <= static_cast<uint64_t>(fileSize - pos);
}

bool Skip(AudioFile* in, uint64_t n, int64_t fileSize) {
  if (!Fits(in, n, fileSize)) return false;
  // Fits has bounded n by the file length, so the cast to a signed offset keeps its value.
  return n == 0 || SeekAudioFile(in, static_cast<int64_t>(n), kSeekCurrent) == 0;
}

namespace {

bool Printable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

void SkipPad(AudioFile* in, uint64_t chunkSize, int64_t fileSize) {
  if (!(chunkSize & 1) || !Fits(in, 1, fileSize)) return;
  const int64_t pos = TellAudioFile(in);
  uint8_t b[4] = {0, 0, 0, 0};
  if (!ReadExact(in, b, 1)) return;
  if (b[0] == 0) return;  // the usual zero pad
  // A non-zero byte: is a chunk identifier already standing here?
  SeekAudioFile(in, pos, kSeekStart);
  // With fewer than four bytes left there is no room for an identifier, and the byte counts as a
  // pad.
  if (Fits(in, 4, fileSize) && ReadExact(in, b, 4) && Printable(b[0]) && Printable(b[1]) && Printable(b[2]) &&
      Printable(b[3])) {
    SeekAudioFile(in, pos, kSeekStart);
    return;
  }
  // The test may have read four bytes, so the seek starts from the saved position.
  SeekAudioFile(in, pos + 1, kSeekStart);
}

int ReadFormatChunk(AudioFile* in, uint64_t contentSize, PcmFormatChunk& fmt, uint32_t& consumed,
                    PcmNotes* notes) {
  using namespace pcm_ids;
  consumed = 0;
  if (contentSize < kFmtBasicSize)
    return static_cast<int>(Refuse(notes, -5, "format chunk of %llu bytes (at least 16 needed)",
                                   static_cast<unsigned long long>(contentSize)));
  fmt.formatTag = ReadU16LE(in);
  fmt.channels = ReadU16LE(in);
  fmt.sampleRate = ReadU32LE(in);
  fmt.byteRate = ReadU32LE(in);
  fmt.blockAlign = ReadU16LE(in);
  fmt.bitsPerSample = ReadU16LE(in);
  fmt.validBits = 0;
  // The six reads above are not checked singly; this one test covers them all.
  if (AudioFileEof(in)) return static_cast<int>(Refuse(notes, -5, "the file ends inside the format chunk"));
  consumed = kFmtBasicSize;
  // An 18-byte PCM chunk returns here with consumed = 16, and the caller steps over the other 2.
  if (fmt.formatTag == kTagPcm || fmt.formatTag == kTagFloat) return 0;
  if (fmt.formatTag != kTagExtensible)
    return static_cast<int>(Refuse(notes, -4, "format tag 0x%04X (not PCM or float)", fmt.formatTag));
  if (contentSize < kFmtExtensibleSize)
    return static_cast<int>(Refuse(notes, -4, "extensible format chunk of %llu bytes (40 needed)",
                                   static_cast<unsigned long long>(contentSize)));
  ReadU16LE(in);  // cbSize
  const uint16_t valid = ReadU16LE(in);
  ReadU32LE(in);  // dwChannelMask
  uint8_t guid[16];
  if (AudioFileEof(in) || !ReadExact(in, guid, 16))
    return static_cast<int>(Refuse(notes, -5, "the file ends inside the format chunk"));
  consumed = kFmtExtensibleSize;
  if (SameGuid(guid, kSubFormatPcm)) {
    fmt.formatTag = kTagPcm;
  } else if (SameGuid(guid, kSubFormatFloat)) {
    fmt.formatTag = kTagFloat;
  } else {
    // The sub-format's first field is the format tag it stands for.
    const unsigned code = guid[0] | guid[1] << 8 | guid[2] << 16 | unsigned(guid[3]) << 24;
    return static_cast<int>(Refuse(notes, -4, "extensible sub-format 0x%04X (not PCM or float)", code));
  }
  // 24 valid bits in a 32-bit container are kept; 0 or 33 leaves validBits at 0.
  if (valid >= 1 && valid <= fmt.bitsPerSample) fmt.validBits = valid;
  return 0;
}

bool UsableFormat(const PcmFormatChunk& fmt, PcmNotes* notes) {
  const unsigned bits = fmt.bitsPerSample;
  // Bits round up to whole bytes: 2 channels of 20 bits give 2 * 3 = 6.
  const uint32_t expected = uint32_t(fmt.channels) * ((bits + 7u) / 8u);
  // Zero channels must be refused before the alignment test, where a blockAlign of 0 would match;
  // success therefore guarantees a non-zero divisor.
  if (fmt.formatTag != pcm_ids::kTagPcm && fmt.formatTag != pcm_ids::kTagFloat)
    Refuse(notes, 0, "format tag 0x%04X (not PCM or float)", fmt.formatTag);
  else if (fmt.channels == 0)
    Refuse(notes, 0, "no channels");
  else if (fmt.formatTag == pcm_ids::kTagFloat && bits != 32)
    Refuse(notes, 0, "%u-bit float samples", bits);
  else if (bits == 0 || bits > 32)
    Refuse(notes, 0, "%u bits per sample (1 to 32 supported)", bits);
  else if (fmt.blockAlign != expected)
    Refuse(notes, 0, "block alignment %u (%u channels of %u bits take %u bytes)", fmt.blockAlign, fmt.channels,
           bits, expected);
  else
    return true;
  return false;
}

int64_t RefuseNoAudioChunk(PcmNotes* notes, int64_t code, const char* audioChunk) {
  return Refuse(notes, code, "the file ends before the %s chunk", audioChunk);
}

int64_t RefuseChunkPastEnd(PcmNotes* notes, int64_t code, const uint8_t id[4], uint64_t size) {
  char text[5];
  return Refuse(notes, code, "chunk '%s' of %llu bytes runs past the end of the file", IdText(id, text),
                static_cast<unsigned long long>(size));
}

}  // namespace pcm_chunks
