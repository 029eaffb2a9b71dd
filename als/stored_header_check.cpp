#include "als/stored_header_check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "io/pcm_container.h"
#include "io/sample_packing.h"

namespace {

// Headers longer than this are not checked (they would have to be copied).
constexpr uint32_t kMaxCheckedHeader = 64u << 20;

// The container family the stored header must announce to be checked.
bool Announces(int fileType, int announced) {
  switch (fileType) {
    case kFileWave:
    case kFileBwf: return announced == kFileWave;
    case kFileAiff: return announced == kFileAiff;
    case kFileRaw: return announced == kFileWave64 || announced == kFileRf64;
    default: return false;
  }
}

// Bytes of the restored file: header, audio, trailer; -1 beyond 63 bits.
int64_t RestoredFileBytes(const StreamHeader& h, int64_t samples) {
  const uint64_t frame = uint64_t(h.channels) * static_cast<uint64_t>(PcmBytesPerSample(h.resolution));
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / 2;
  if (samples < 0 || frame == 0 || static_cast<uint64_t>(samples) > limit / frame) return -1;
  return static_cast<int64_t>(uint64_t(h.headerSize) + static_cast<uint64_t>(samples) * frame + h.trailerSize);
}

// A scratch file that looks to the analysis like the restored file: the
// stored header, then as many (zero) bytes as the audio and trailer take, as
// a sparse file. Null when none can be made.
std::FILE* RestoredFileLookalike(AudioFile* stream, int64_t headerPos, uint32_t headerSize, int64_t total,
                                 std::vector<uint8_t>& buffer) {
  std::FILE* f = std::tmpfile();
  if (!f) return nullptr;
  bool ok = SeekAudioFile(stream, headerPos, 0) == 0;
  for (uint32_t done = 0; ok && done < headerSize;) {
    const size_t n = std::min<size_t>(buffer.size(), headerSize - done);
    ok = ReadItems(buffer.data(), 1, n, stream) == n && std::fwrite(buffer.data(), 1, n, f) == n;
    done += static_cast<uint32_t>(n);
  }
  ok = ok && std::fflush(f) == 0 && ftruncate(fileno(f), static_cast<off_t>(total)) == 0;
  if (!ok) {
    std::fclose(f);
    return nullptr;
  }
  std::rewind(f);
  return f;
}

}  // namespace

bool StoredFormatMatches(const AudioFormat& stored, const StreamHeader& h, int64_t samples) {
  // Float samples may also travel as their 32-bit patterns, coded as integers.
  const bool sampleType = (stored.floating != 0) == h.floating || (stored.floating && h.resolution == 32);
  return Announces(h.fileType, stored.fileType) && stored.channels == h.channels &&
         stored.resolution == h.resolution && sampleType &&
         (stored.msbFirst != 0) == h.msbFirst && stored.sampleRate == static_cast<int32_t>(h.sampFreq) &&
         stored.samples == samples && stored.headerSize == int64_t(h.headerSize);
}

int StoredHeaderAnnounces(AudioFile* stream, int64_t headerPos, const StreamHeader& h) {
  uint8_t first[kAnnouncingBytes];
  const size_t head = std::min<size_t>(kAnnouncingBytes, h.headerSize);
  if (head == 0 || SeekAudioFile(stream, headerPos, 0) != 0 || ReadItems(first, 1, head, stream) != head) return -1;
  return AnnouncedContainer(first, head);
}

int AnalyseStoredHeader(AudioFile* stream, int64_t headerPos, const StreamHeader& h, int64_t samples,
                        std::vector<uint8_t>& buffer, AudioFormat& stored) {
  if (h.headerSize == 0 || h.headerSize > kMaxCheckedHeader || buffer.empty()) return 0;
  const int64_t total = RestoredFileBytes(h, samples);
  std::FILE* scratch = total < 0 ? nullptr : RestoredFileLookalike(stream, headerPos, h.headerSize, total, buffer);
  AudioFile* lookalike = nullptr;
  if (!scratch || AdoptAudioFileForReading(scratch, &lookalike) != 0) return 0;  // nothing to check with
  bool lsbCheck = false;
  const bool analysed = AnalysePcm(lookalike, false, RawFormat(), stored, lsbCheck) == 0;
  CloseAudioFile(lookalike);
  return analysed ? 1 : -1;
}

bool StoredHeaderMatches(AudioFile* stream, int64_t headerPos, const StreamHeader& h, int64_t samples,
                         std::vector<uint8_t>& buffer) {
  if (h.headerSize == 0 || h.headerSize > kMaxCheckedHeader || buffer.empty()) return true;
  if (!Announces(h.fileType, StoredHeaderAnnounces(stream, headerPos, h))) return true;
  AudioFormat stored;
  const int analysed = AnalyseStoredHeader(stream, headerPos, h, samples, buffer, stored);
  return analysed == 0 || (analysed == 1 && StoredFormatMatches(stored, h, samples));
}
