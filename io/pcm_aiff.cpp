#include "io/byte_order.h"
#include "io/pcm_chunks.h"
#include "io/pcm_container.h"
#include "io/pcm_ids.h"

using namespace pcm_chunks;

int32_t AiffSampleRate(const uint8_t extended[10]) {
  const uint32_t m = LoadU32BE(extended + 2);
  const unsigned shift = (30u - extended[1]) & 0xFFu;
  if (shift == 0) return static_cast<int32_t>(m);
  // The last bit shifted out rounds half up.
  const uint32_t value = shift < 32 ? m >> shift : 0;
  const uint32_t last = shift <= 32 ? (m >> (shift - 1)) & 1u : 0;
  return static_cast<int32_t>(value + last);
}

namespace {

// The sample coding an AIFF-C compression type stands for; false (with the
// reason) for the types that are not plain PCM.
bool TakeCompression(const uint8_t type[4], uint16_t sampleBits, AiffCoding& coding, PcmNotes* notes) {
  using namespace pcm_ids;
  char text[5];
  if (SameId(type, kAifcNone)) return true;
  if (SameId(type, kAifcSowt)) {
    coding.msbFirst = 0;
    return true;
  }
  const bool fl32 = SameId(type, kAifcFl32) || SameId(type, kAifcFL32);
  if (fl32 && sampleBits == 32) {
    coding.floating = true;
    return true;
  }
  if (fl32)
    Refuse(notes, 0, "AIFF-C compression '%s' with %u-bit samples", IdText(type, text), sampleBits);
  else if (SameId(type, kAifcFl64) || SameId(type, kAifcFL64))
    Refuse(notes, 0, "64-bit float samples");
  else
    Refuse(notes, 0, "AIFF-C compression '%s'", IdText(type, text));
  return false;
}

}  // namespace

// AIFF and AIFF-C: "FORM" <size> "AIFF" or "AIFC", then chunks up to "SSND";
// "COMM" must come before it (usually first, but sox, for one, writes a COMT
// chunk ahead, and AIFF-C files start with FVER). Header size = position of
// the first audio byte: the SSND head with its offset and block-size fields,
// plus the offset bytes the writer reserved.
int64_t ParseAiff(AudioFile* in, int32_t& sampleRate, uint32_t& channels, int& bits, int64_t& samples,
                  AiffCoding* codingOut, PcmNotes* notes) {
  using namespace pcm_ids;
  const int64_t fileSize = AudioFileSize(in);
  if (fileSize < 0) return -1;
  uint8_t id[4];
  char text[5];
  if (!ReadExact(in, id, 4) || !SameId(id, kForm)) return -1;
  ReadU32BE(in);  // FORM size: the file length bounds the walk
  if (!ReadExact(in, id, 4)) return Refuse(notes, -2, "the file ends before the FORM type");
  const bool aifc = SameId(id, kAifc);
  if (!aifc && !SameId(id, kAiff)) return Refuse(notes, -2, "FORM type '%s' (not AIFF or AIFF-C)", IdText(id, text));
  // COMM of AIFF-C carries the compression type after the AIFF fields.
  const uint32_t commSize = aifc ? 22 : 18;

  AiffCoding coding;
  coding.aifc = aifc;
  bool haveComm = false;
  uint16_t ch = 0;
  uint32_t frames = 0;
  uint16_t sampleBits = 0;
  uint8_t rate[10] = {};
  for (;;) {
    if (!ReadExact(in, id, 4)) return RefuseNoAudioChunk(notes, haveComm ? -5 : -3, haveComm ? "SSND" : "COMM");
    const uint32_t size = ReadU32BE(in);
    if (AudioFileEof(in)) return RefuseNoAudioChunk(notes, -5, "SSND");
    if (SameId(id, kSsnd)) {
      if (!haveComm) return Refuse(notes, -3, "no COMM chunk before the SSND chunk");
      const uint32_t offset = ReadU32BE(in);
      ReadU32BE(in);  // block size
      if (AudioFileEof(in) || !Skip(in, offset, fileSize))
        return Refuse(notes, -5, "SSND offset of %u bytes runs past the end of the file", offset);
      sampleRate = AiffSampleRate(rate);
      channels = ch;
      bits = sampleBits;
      samples = frames;
      if (codingOut) *codingOut = coding;
      return TellAudioFile(in);
    }
    if (SameId(id, kComm)) {
      if (haveComm) return Refuse(notes, -3, "two COMM chunks");
      if (size < commSize) return Refuse(notes, -3, "COMM chunk of %u bytes (at least %u needed)", size, commSize);
      if (!Fits(in, size, fileSize)) return RefuseChunkPastEnd(notes, -5, id, size);
      ch = ReadU16BE(in);
      frames = ReadU32BE(in);
      sampleBits = ReadU16BE(in);
      if (AudioFileEof(in) || !ReadExact(in, rate, 10)) return -5;
      if (aifc) {
        uint8_t type[4];
        if (!ReadExact(in, type, 4)) return -5;
        if (!TakeCompression(type, sampleBits, coding, notes)) return -4;
      }
      haveComm = true;
      if (!Skip(in, size - commSize, fileSize)) return -5;
    } else if (!Skip(in, size, fileSize)) {
      return RefuseChunkPastEnd(notes, -5, id, size);
    }
    SkipPad(in, size, fileSize);
  }
}
