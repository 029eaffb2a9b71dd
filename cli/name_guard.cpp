/*
 * Judges by content, not by name, whether an existing output looks like a source file.
 * ClassifyExistingFile probes the first eight bytes and falls back on the PCM analysis;
 * GuardedOutput keeps only the kinds that matter for the run's direction. A file that cannot be
 * opened or recognised does not block the run.
 */
#include "cli/name_guard.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "io/audio_file.h"
#include "io/pcm_container.h"

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

GuardedKind ClassifyExistingFile(const std::string& path) {
  // Tested before opening, because opening a FIFO can block.
  if (!IsRegularFile(path)) return GuardedKind::kNone;
  AudioFile* f = nullptr;
  if (OpenAudioFileForReading(path.c_str(), &f) != 0) return GuardedKind::kNone;
  uint8_t head[8] = {};
  const size_t got = ReadItems(head, 1, sizeof head, f);
  GuardedKind kind = GuardedKind::kNone;
  if (got >= 4 && std::memcmp(head, "ALS\0", 4) == 0) {
    kind = GuardedKind::kAls;
  } else if (got == 8 && std::memcmp(head + 4, "ftyp", 4) == 0) {
    kind = GuardedKind::kMp4;  // an ISO base media file starts with its 'ftyp' box
  } else {
    // The analysis has to start at the first byte again, not after the probed ones.
    RewindAudioFile(f);
    AudioFormat format;
    bool lsbCheck = false;
    if (AnalysePcm(f, false, RawFormat(), format, lsbCheck) == 0) kind = GuardedKind::kPcm;
  }
  CloseAudioFile(f);
  return kind;
}

GuardedKind GuardedOutput(const std::string& output, bool decoding) {
  const GuardedKind kind = ClassifyExistingFile(output);
  if (decoding) return kind == GuardedKind::kAls || kind == GuardedKind::kMp4 ? kind : GuardedKind::kNone;
  return kind == GuardedKind::kPcm ? kind : GuardedKind::kNone;
}

const char* GuardedKindName(GuardedKind kind) {
  switch (kind) {
    case GuardedKind::kPcm: return "PCM";
    case GuardedKind::kAls: return "ALS";
    case GuardedKind::kMp4: return "MP4";
    default: return "";
  }
}
