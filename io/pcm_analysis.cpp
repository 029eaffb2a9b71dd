#include "io/pcm_container.h"
#include "io/pcm_ids.h"

namespace {

// Stored width for a stated depth: 1..7 -> 8, 9..15 -> 16, 17..23 -> 24,
// 25..31 -> 32; 0 for depths that cannot be stored.
int StoredWidth(int bits) {
  if (bits < 1 || bits > 32) return 0;
  return (bits + 7) / 8 * 8;
}

struct Found {
  int fileType = kFileRaw;
  uint8_t msbFirst = 0;
  uint32_t channels = 0;
  int bits = 0;           // stated depth, or the container width of float samples
  int intResolution = 0;  // stated depth of integer samples (before rounding)
  bool floating = false;
  int32_t sampleRate = 0;
  int64_t samples = 0;
  int64_t headerSize = 0;
  int64_t trailerSize = 0;
};

// Takes the result of a WAVE-family parser.
bool FromFormatChunk(int fileType, const PcmFormatChunk& fmt, int64_t samples, int64_t header, Found& f) {
  f.fileType = fileType;
  f.msbFirst = 0;
  f.channels = fmt.channels;
  f.bits = fmt.bitsPerSample;
  f.sampleRate = static_cast<int32_t>(fmt.sampleRate);
  f.samples = samples;
  f.headerSize = header;
  if (fmt.formatTag == pcm_ids::kTagPcm) {
    f.floating = false;
    f.intResolution = fmt.validBits ? fmt.validBits : fmt.bitsPerSample;
    return true;
  }
  if (fmt.formatTag == pcm_ids::kTagFloat) {
    f.floating = true;
    f.intResolution = 24;
    return true;
  }
  return false;
}

// Tries the container parsers in order, each from byte 0.
bool Recognise(AudioFile* in, Found& f) {
  PcmFormatChunk fmt;
  int64_t samples = 0;
  RewindAudioFile(in);
  int64_t header = ParseWave(in, fmt, samples);
  if (header >= 0) return FromFormatChunk(kFileWave, fmt, samples, header, f);

  RewindAudioFile(in);
  int32_t rate = 0;
  uint32_t channels = 0;
  int bits = 0;
  header = ParseAiff(in, rate, channels, bits, samples);
  if (header >= 0) {
    f.fileType = kFileAiff;
    f.msbFirst = 1;
    f.channels = channels;
    f.bits = bits;
    f.intResolution = bits;
    f.sampleRate = rate;
    f.samples = samples;
    f.headerSize = header;
    return true;
  }

  RewindAudioFile(in);
  fmt = PcmFormatChunk();
  header = ParseWave64(in, fmt, samples);
  if (header >= 0) return FromFormatChunk(kFileWave64, fmt, samples, header, f);

  RewindAudioFile(in);
  fmt = PcmFormatChunk();
  header = ParseRf64(in, fmt, samples);
  if (header >= 0) return FromFormatChunk(kFileRf64, fmt, samples, header, f);
  return false;
}

// Raw input: the format comes from the command line, the sample count from
// the file length.
bool FromRaw(const RawFormat& raw, int64_t fileSize, Found& f) {
  f.fileType = kFileRaw;
  f.msbFirst = raw.msbFirst ? 1 : 0;
  f.channels = raw.channels;
  f.floating = raw.sampleType == 1;
  // Float samples are always 4 bytes, whatever word length was left set.
  f.bits = f.floating ? 32 : raw.wordLength;
  f.intResolution = f.floating ? 24 : raw.wordLength;
  f.sampleRate = raw.sampleRate;
  f.headerSize = raw.headerSize;
  f.trailerSize = raw.trailerSize;
  if (f.channels < 1 || f.channels > kMaxChannels || StoredWidth(f.bits) == 0) return false;
  if (f.headerSize < 0 || f.trailerSize < 0 || f.headerSize > fileSize || f.trailerSize > fileSize - f.headerSize)
    return false;
  const int64_t available = fileSize - f.headerSize - f.trailerSize;
  const int64_t frameBytes = int64_t(StoredWidth(f.bits) / 8) * f.channels;
  if (available % frameBytes != 0) return false;
  f.samples = available / frameBytes;
  return true;
}

}  // namespace

int AnalysePcm(AudioFile* in, bool rawMode, const RawFormat& raw, AudioFormat& format, bool& lsbCheck) {
  Found f;
  int64_t fileSize = -1;
  bool ok;
  if (rawMode) {
    if (SeekAudioFile(in, 0, kSeekEnd) == 0) fileSize = TellAudioFile(in);
    ok = fileSize >= 0 && FromRaw(raw, fileSize, f);
  } else {
    ok = Recognise(in, f);
    if (ok && SeekAudioFile(in, 0, kSeekEnd) == 0) fileSize = TellAudioFile(in);
    ok = ok && fileSize >= 0;
  }
  const int width = StoredWidth(f.bits);
  if (ok && !rawMode) {
    // Audio bytes announced by the header must be in the file; the rest is trailer.
    ok = width != 0 && f.channels >= 1 && f.channels <= kMaxChannels && f.samples >= 0 && f.headerSize <= fileSize;
    if (ok) {
      const int64_t frameBytes = int64_t(width / 8) * f.channels;
      const int64_t rest = fileSize - f.headerSize;
      ok = f.samples <= rest / frameBytes;
      if (ok) f.trailerSize = rest - f.samples * frameBytes;
    }
  }
  RewindAudioFile(in);
  if (!ok) return -1;

  if (!f.floating && (width != f.bits || f.intResolution < width)) lsbCheck = true;
  format.fileType = static_cast<uint8_t>(f.fileType);
  format.msbFirst = f.msbFirst;
  format.channels = f.channels;
  format.resolution = static_cast<int16_t>(width);
  format.intResolution = static_cast<int16_t>(f.intResolution);
  format.floating = f.floating ? 1 : 0;
  format.samples = f.samples;
  format.sampleRate = f.sampleRate;
  format.headerSize = f.headerSize;
  format.trailerSize = f.trailerSize;
  return 0;
}
