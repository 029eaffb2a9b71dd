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

// AIFF: "FORM" <size> "AIFF", then chunks up to "SSND"; "COMM" must come
// before it (usually first, but sox, for one, writes a COMT chunk ahead).
// Header size = position of the first audio byte: the SSND head with its
// offset and block-size fields, plus the offset bytes the writer reserved.
int64_t ParseAiff(AudioFile* in, int32_t& sampleRate, uint32_t& channels, int& bits, int64_t& samples) {
  using namespace pcm_ids;
  const int64_t fileSize = AudioFileSize(in);
  if (fileSize < 0) return -1;
  uint8_t id[4];
  if (!ReadExact(in, id, 4) || !SameId(id, kForm)) return -1;
  ReadU32BE(in);  // FORM size: the file length bounds the walk
  if (!ReadExact(in, id, 4) || !SameId(id, kAiff)) return -2;

  bool haveComm = false;
  uint16_t ch = 0;
  uint32_t frames = 0;
  uint16_t sampleBits = 0;
  uint8_t rate[10] = {};
  for (;;) {
    if (!ReadExact(in, id, 4)) return haveComm ? -5 : -3;
    const uint32_t size = ReadU32BE(in);
    if (AudioFileEof(in)) return -5;
    if (SameId(id, kSsnd)) {
      if (!haveComm) return -3;
      const uint32_t offset = ReadU32BE(in);
      ReadU32BE(in);  // block size
      if (AudioFileEof(in) || !Skip(in, offset, fileSize)) return -5;
      sampleRate = AiffSampleRate(rate);
      channels = ch;
      bits = sampleBits;
      samples = frames;
      return TellAudioFile(in);
    }
    if (SameId(id, kComm)) {
      if (haveComm || size < 18) return -3;
      if (!Fits(in, size, fileSize)) return -5;
      ch = ReadU16BE(in);
      frames = ReadU32BE(in);
      sampleBits = ReadU16BE(in);
      if (AudioFileEof(in) || !ReadExact(in, rate, 10)) return -5;
      haveComm = true;
      if (!Skip(in, size - 18u, fileSize)) return -5;
    } else if (!Skip(in, size, fileSize)) {
      return -5;
    }
    SkipPad(in, size, fileSize);
  }
}
