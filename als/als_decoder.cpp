/*
 * Runs a decompression from opened files to the CRC verdict. DecodeFile prepares, decodes frame by
 * frame and finishes, passing a negative preparation code through and turning later failures into
 * -2. CloseFiles, which the destructor also runs, ends the worker window before it closes the
 * files.
 */
#include "als/als_decoder.h"

#include <new>

#include "als/header_constants.h"
#include "als/owned_file.h"
#include "als/stored_header_check.h"

AlsDecoder::~AlsDecoder() { CloseFiles(); }

std::string AlsDecoder::FloatFailureText() const { return FloatErrorText(floatStatus_); }

int AlsDecoder::SetThreads(int n) {
  threads_ = n < 1 ? 1 : (n > kMaxThreads ? kMaxThreads : n);
  return threads_;
}

int AlsDecoder::OpenInput(const char* path, bool fromMp4) {
  fromMp4_ = fromMp4;
  // A std::string cannot be built from a null pointer, so a null path is kept as an empty name.
  inputPath_ = path ? path : "";
  return OpenOwned(in_, inOwned_, path, false);
}

int AlsDecoder::OpenOutput(const char* path) {
  return OpenOwned(out_, outOwned_, path, true);
}

int AlsDecoder::RestoredFileType() {
  if (!headerRead_ || h_.fileType != kFileRaw || h_.headerSize == kKeptOutside || h_.trailerSize == kKeptOutside)
    return h_.fileType;
  const int announced = StoredHeaderAnnounces(in_, headerEnd_, h_);
  if (announced != kFileWave64 && announced != kFileRf64) return h_.fileType;
  // The analysis reads from the same file as the frame loop, so the position is put back
  // afterwards.
  const int64_t position = TellAudioFile(in_);
  int type = h_.fileType;
  // Running out of memory leaves the header's type as the answer, and the seek below still runs.
  try {
    std::vector<uint8_t> buffer(1 << 16);
    AudioFormat stored;
    if (AnalyseStoredHeader(in_, headerEnd_, h_, samples_, buffer, stored) == 1 &&
        (stored.fileType == kFileWave64 || stored.fileType == kFileRf64))
      type = stored.fileType;
  } catch (const std::bad_alloc&) {
  }
  SeekAudioFile(in_, position, 0);
  return type;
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
  decodingWindow_.reset();
  CloseOwned(in_, inOwned_);
  if (CloseOwned(out_, outOwned_) == 0) return 0;
  Fail(CodecFailure::kWrite, 1);
  return 1;
}
