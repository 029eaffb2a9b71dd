#include "als/als_decoder.h"

AlsDecoder::~AlsDecoder() { CloseFiles(); }

int AlsDecoder::OpenInput(const char* path, bool fromMp4) {
  fromMp4_ = fromMp4;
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

int AlsDecoder::OpenOutput(const char* path) {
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

int64_t AlsDecoder::DecodeFile(const AlsMp4Options& opts) {
  const int64_t frames = PrepareDecoding(opts);
  if (frames < 0) return frames;
  for (int64_t i = 0; i < frames; ++i)
    if (DecodeFrame() != 0) return -2;
  // Also for an empty stream: its trailer belongs to the restored file.
  if (FinishDecoding(opts) < 0) return -2;
  return CrcMismatch();
}

// Closing the output writes its last buffered bytes, so a failure there is
// lost data and is reported.
int AlsDecoder::CloseFiles() {
  int rc = 0;
  if (in_ && inOwned_) CloseAudioFile(in_);
  if (out_ && outOwned_ && CloseAudioFile(out_) != 0) rc = 1;
  in_ = out_ = nullptr;
  inOwned_ = outOwned_ = false;
  return rc;
}
