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

// Tries the container parsers in order, each from byte 0. Only the parser
// whose container the file announces notes a reason for refusing it.
bool Recognise(AudioFile* in, Found& f, PcmNotes* notes) {
  PcmFormatChunk fmt;
  int64_t samples = 0;
  RewindAudioFile(in);
  int64_t header = ParseWave(in, fmt, samples, notes);
  if (header >= 0) return FromFormatChunk(kFileWave, fmt, samples, header, f);

  RewindAudioFile(in);
  int32_t rate = 0;
  uint32_t channels = 0;
  int bits = 0;
  AiffCoding coding;
  header = ParseAiff(in, rate, channels, bits, samples, &coding, notes);
  if (header >= 0) {
    f.fileType = kFileAiff;
    f.msbFirst = coding.msbFirst;
    f.channels = channels;
    f.bits = bits;
    f.floating = coding.floating;
    f.intResolution = coding.floating ? 24 : bits;
    f.sampleRate = rate;
    f.samples = samples;
    f.headerSize = header;
    return true;
  }

  RewindAudioFile(in);
  fmt = PcmFormatChunk();
  header = ParseWave64(in, fmt, samples, notes);
  if (header >= 0) return FromFormatChunk(kFileWave64, fmt, samples, header, f);

  RewindAudioFile(in);
  fmt = PcmFormatChunk();
  header = ParseRf64(in, fmt, samples, notes);
  if (header >= 0) return FromFormatChunk(kFileRf64, fmt, samples, header, f);
  Refuse(notes, 0, "not a WAVE, AIFF, AIFF-C, Sony Wave64 or RF64 file (headerless PCM needs -R)");
  return false;
}

// The reason for a format whose samples cannot be coded.
void RefuseShape(uint32_t channels, int bits, PcmNotes* notes) {
  if (channels < 1 || channels > kMaxChannels)
    Refuse(notes, 0, "%u channels (1 to %u supported)", channels, kMaxChannels);
  else
    Refuse(notes, 0, "%d bits per sample (1 to 32 supported)", bits);
}

// Raw input: the format comes from the command line, the sample count from
// the file length.
bool FromRaw(const RawFormat& raw, int64_t fileSize, Found& f, PcmNotes* notes) {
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
  if (f.channels < 1 || f.channels > kMaxChannels || StoredWidth(f.bits) == 0) {
    RefuseShape(f.channels, f.bits, notes);
    return false;
  }
  if (f.headerSize < 0 || f.trailerSize < 0 || f.headerSize > fileSize || f.trailerSize > fileSize - f.headerSize) {
    Refuse(notes, 0, "raw header of %lld and trailer of %lld bytes do not fit in the file of %lld bytes",
           static_cast<long long>(f.headerSize), static_cast<long long>(f.trailerSize),
           static_cast<long long>(fileSize));
    return false;
  }
  const int64_t available = fileSize - f.headerSize - f.trailerSize;
  const int64_t frameBytes = int64_t(StoredWidth(f.bits) / 8) * f.channels;
  if (available % frameBytes != 0) {
    Refuse(notes, 0, "raw audio of %lld bytes is not a whole number of %lld-byte sample frames",
           static_cast<long long>(available), static_cast<long long>(frameBytes));
    return false;
  }
  f.samples = available / frameBytes;
  return true;
}

}  // namespace

int AnalysePcm(AudioFile* in, bool rawMode, const RawFormat& raw, AudioFormat& format, bool& lsbCheck,
               PcmNotes* notes) {
  Found f;
  int64_t fileSize = -1;
  bool ok;
  if (rawMode) {
    if (SeekAudioFile(in, 0, kSeekEnd) == 0) fileSize = TellAudioFile(in);
    ok = fileSize >= 0 && FromRaw(raw, fileSize, f, notes);
  } else {
    ok = Recognise(in, f, notes);
    if (ok && SeekAudioFile(in, 0, kSeekEnd) == 0) fileSize = TellAudioFile(in);
    ok = ok && fileSize >= 0;
  }
  const int width = StoredWidth(f.bits);
  if (ok && !rawMode) {
    // Audio bytes announced by the header must be in the file; the rest is trailer.
    ok = width != 0 && f.channels >= 1 && f.channels <= kMaxChannels;
    if (!ok) RefuseShape(f.channels, f.bits, notes);
    ok = ok && f.samples >= 0 && f.headerSize <= fileSize;
    if (ok) {
      const int64_t frameBytes = int64_t(width / 8) * f.channels;
      const int64_t rest = fileSize - f.headerSize;
      ok = f.samples <= rest / frameBytes;
      if (ok) f.trailerSize = rest - f.samples * frameBytes;
      else Refuse(notes, 0, "data chunk ends before its declared size");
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
