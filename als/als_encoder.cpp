/*
 * Runs a compression from opened files to a finished stream. AnalyseInput describes the input to
 * the PCM analysis with the current settings, then replaces them with the recognised format.
 * EncodeFile writes the header, encodes the number of frames that step returned and finishes.
 */
#include "als/als_encoder.h"

#include "als/header_constants.h"
#include "als/owned_file.h"
#include "core/bgmc_tables.h"
#include "io/pcm_container.h"

AlsEncoder::~AlsEncoder() { CloseFiles(); }

int AlsEncoder::OpenInput(const char* path) {
  return OpenOwned(in_, inOwned_, path, false);
}

int AlsEncoder::OpenOutput(const char* path, bool mp4, bool oafi) {
  mp4_ = mp4;
  // Without MP4 output the oafi request is stored as false.
  oafi_ = mp4 && oafi;
  return OpenOwned(out_, outOwned_, path, true);
}

int AlsEncoder::AnalyseInput(AudioFormat& format) {
  if (!in_) return -1;
  RawFormat raw;
  raw.channels = static_cast<uint32_t>(s_.channels);
  raw.sampleType = s_.Floating() ? 1 : 0;
  raw.wordLength = s_.resolution;
  raw.intResolution = s_.intResolution;
  raw.sampleRate = s_.sampleRate;
  raw.msbFirst = s_.msbFirst ? 1 : 0;
  raw.headerSize = s_.headerSize;
  raw.trailerSize = s_.trailerSize;
  // A local copy, because the analysis may change the flag; the setting takes the result only on
  // success.
  bool lsbCheck = s_.lsbCheck;
  AudioFormat f;
  // Cleared so that notes about an earlier input do not survive.
  inputNotes_ = PcmNotes();
  if (AnalysePcm(in_, s_.rawMode, raw, f, lsbCheck, &inputNotes_) != 0) return -1;
  s_.lsbCheck = lsbCheck;
  s_.fileType = f.fileType;
  s_.msbFirst = f.msbFirst != 0;
  s_.channels = static_cast<int32_t>(f.channels);
  s_.resolution = f.resolution;
  s_.intResolution = f.intResolution;
  s_.sampleType = f.floating ? 1 : 0;
  s_.samples = f.samples;
  s_.sampleRate = f.sampleRate;
  s_.headerSize = f.headerSize;
  s_.trailerSize = f.trailerSize;
  format = f;
  return 0;
}

const char* AlsEncoder::StreamWarning() const { return s_.bgmc ? kBgmcTablesWarning : nullptr; }

int64_t AlsEncoder::EncodeFile() {
  // Negative header codes pass through unchanged; later failures all become kWriteFailed, and
  // Failure() tells them apart.
  const int64_t frames = WriteHeader();
  if (frames < 0) return frames;
  for (int64_t i = 0; i < frames; ++i)
    if (EncodeFrame() != 0) return kWriteFailed;
  if (FinishEncoding() < 0) return kWriteFailed;
  return 0;
}

void AlsEncoder::GetFileSizes(int64_t& pcmSize, int64_t& alsSize) {
  pcmSize = TellAudioFile(in_);
  alsSize = TellAudioFile(out_);
}

int AlsEncoder::CloseFiles() {
  codingWindow_.reset();
  // Both files are closed before either result is tested, so a failure on the input cannot leave
  // the output open.
  const int rcIn = CloseOwned(in_, inOwned_);
  const int rcOut = CloseOwned(out_, outOwned_);
  return (rcIn != 0 || rcOut != 0) ? 1 : 0;
}
