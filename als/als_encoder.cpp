#include "als/als_encoder.h"

#include "io/pcm_container.h"

AlsEncoder::~AlsEncoder() { CloseFiles(); }

int AlsEncoder::OpenInput(const char* path) {
  if (in_ && inOwned_) CloseAudioFile(in_);
  in_ = nullptr;
  inOwned_ = false;
  AudioFile* f = nullptr;
  const int rc = OpenAudioFileForReading(path, &f);
  if (rc != 0) return rc;
  in_ = f;
  inOwned_ = true;
  return 0;
}

int AlsEncoder::OpenOutput(const char* path, bool mp4, bool oafi) {
  mp4_ = mp4;
  oafi_ = mp4 && oafi;
  if (out_ && outOwned_) CloseAudioFile(out_);
  out_ = nullptr;
  outOwned_ = false;
  AudioFile* f = nullptr;
  const int rc = OpenAudioFileForWriting(path, &f);
  if (rc != 0) return rc;
  out_ = f;
  outOwned_ = true;
  return 0;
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
  bool lsbCheck = s_.lsbCheck;
  AudioFormat f;
  if (AnalysePcm(in_, s_.rawMode, raw, f, lsbCheck) != 0) return -1;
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

int64_t AlsEncoder::EncodeFile() {
  const int64_t frames = WriteHeader();
  if (frames < 0) return frames;
  for (int64_t i = 0; i < frames; ++i)
    if (EncodeFrame() != 0) return -2;
  if (FinishEncoding() < 0) return -2;
  return 0;
}

void AlsEncoder::GetFileSizes(int64_t& pcmSize, int64_t& alsSize) {
  pcmSize = TellAudioFile(in_);
  alsSize = TellAudioFile(out_);
}

int AlsEncoder::CloseFiles() {
  int rc = 0;
  if (in_ && inOwned_ && CloseAudioFile(in_) != 0) rc = 1;
  if (out_ && outOwned_ && CloseAudioFile(out_) != 0) rc = 1;
  in_ = out_ = nullptr;
  inOwned_ = outOwned_ = false;
  return rc;
}
