/*
 * Collects PCM in a scratch file and encodes it in a single run when Finish is called. The first
 * SetHeader or Write opens the spool, and from then on format and header are fixed, because the
 * bytes already written depend on them. Samples are converted to the file layout as they are
 * appended, while the trailer waits in memory until Finish puts it last. Finish then encodes into
 * a second scratch file, converts that to MP4 if asked, and Deliver hands over the result by
 * callback or by rename.
 */
#include "api/encode_session.h"

#include <algorithm>

#include "api/encode_run.h"
#include "api/mp4_bridge.h"
#include "api/pcm_layout.h"
#include "api/status_mapping.h"

namespace {

constexpr size_t kPieceBytes = size_t(1) << 16;
// The stream's header_size and trailer_size fields hold 32 bits, the value
// with all bits set reserved.
constexpr uint64_t kMostStoredBytes = 0xFFFFFFFEu;

}  // namespace

// The file is still open here only if Finish did not get as far as closing it; spool_ deletes it
// afterwards.
EncodeSession::~EncodeSession() {
  if (spoolFile_) std::fclose(spoolFile_);
}

int EncodeSession::SetFormat(unsigned channels, long rate, int format, int msbFirst) {
  if (spoolFile_ || finished_) return ORVANE_ERR_STATE;
  if (channels < 1 || channels > kMaxChannels || rate < 1 || rate > INT32_MAX || SampleBytes(format) == 0 ||
      (msbFirst != 0 && msbFirst != 1))
    return ORVANE_ERR_ARGUMENT;
  channels_ = channels;
  rate_ = rate;
  format_ = format;
  msbFirst_ = msbFirst == 1;
  return ORVANE_OK;
}

int EncodeSession::SetThreads(int threads) {
  if (finished_) return ORVANE_ERR_STATE;
  if (threads < 1 || threads > AlsEncoder::kMaxThreads) return ORVANE_ERR_ARGUMENT;
  threads_ = threads;
  return ORVANE_OK;
}

// Does nothing when the spool is already open, so SetHeader, Write and Finish can all call it
// first. Through Finish, a session without header or samples still gets an empty spool to encode.
int EncodeSession::OpenSpool() {
  if (spoolFile_) return ORVANE_OK;
  if (!spool_.Create()) return ORVANE_ERR_OPEN;
  spoolFile_ = std::fopen(spool_.Path().c_str(), "wb");
  return spoolFile_ ? ORVANE_OK : ORVANE_ERR_OPEN;
}

int EncodeSession::SetHeader(int fileType, const void* bytes, size_t n) {
  // The header has to be the first thing in the spool. Even an empty one opens the file, so a
  // second call is refused.
  if (spoolFile_ || finished_) return ORVANE_ERR_STATE;
  if (fileType < ORVANE_FILE_RAW || fileType > ORVANE_FILE_RF64 || (n > 0 && !bytes)) return ORVANE_ERR_ARGUMENT;
  if (n > kMostStoredBytes) return ORVANE_ERR_LIMIT;
  if (const int rc = OpenSpool()) return rc;
  if (n > 0 && std::fwrite(bytes, 1, n, spoolFile_) != n) return ORVANE_ERR_WRITE;
  fileType_ = fileType;
  headerBytes_ = static_cast<int64_t>(n);
  return ORVANE_OK;
}

int EncodeSession::SetTrailer(const void* bytes, size_t n) {
  if (finished_) return ORVANE_ERR_STATE;
  if (n > 0 && !bytes) return ORVANE_ERR_ARGUMENT;
  if (n > kMostStoredBytes) return ORVANE_ERR_LIMIT;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  // A later call replaces the trailer, and it may come before, between or after the samples.
  trailer_.assign(p, p + n);
  return ORVANE_OK;
}

int EncodeSession::Write(const void* samples, size_t frames) {
  if (finished_) return ORVANE_ERR_STATE;
  if (frames == 0) return ORVANE_OK;
  if (!samples) return ORVANE_ERR_ARGUMENT;
  if (const int rc = OpenSpool()) return rc;
  const size_t frameBytes = size_t(SampleBytes(format_)) * channels_;
  // Whole frames per piece: 24-bit stereo has 6 bytes a frame, so 65536 / 6 gives 10922 frames.
  // The minimum of 1 keeps the loop moving if a single frame is larger than a piece.
  const size_t perPiece = std::max<size_t>(1, kPieceBytes / frameBytes);
  layout_.resize(perPiece * frameBytes);
  const uint8_t* in = static_cast<const uint8_t*>(samples);
  for (size_t done = 0; done < frames;) {
    const size_t k = std::min(perPiece, frames - done);
    ToFileLayout(in + done * frameBytes, k * channels_, format_, msbFirst_, layout_.data());
    if (std::fwrite(layout_.data(), frameBytes, k, spoolFile_) != k) return ORVANE_ERR_WRITE;
    done += k;
  }
  // Counted only once the whole call is written; a failed write leaves the count as it was.
  frames_ += static_cast<int64_t>(frames);
  return ORVANE_OK;
}

int EncodeSession::SetOutputFile(const char* path, int container) {
  if (finished_) return ORVANE_ERR_STATE;
  if (!path || !*path || (container != ORVANE_CONTAINER_ALS && container != ORVANE_CONTAINER_MP4))
    return ORVANE_ERR_ARGUMENT;
  outputPath_ = path;
  // A null write_ is what tells Deliver to rename the file, so the setter called last decides the
  // kind of output.
  write_ = nullptr;
  container_ = container;
  outputSet_ = true;
  return ORVANE_OK;
}

int EncodeSession::SetOutputCallbacks(orvane_write_fn write, orvane_seek_fn, void* user, int container) {
  if (finished_) return ORVANE_ERR_STATE;
  if (!write || (container != ORVANE_CONTAINER_ALS && container != ORVANE_CONTAINER_MP4))
    return ORVANE_ERR_ARGUMENT;
  // With an empty path Finish creates its scratch files in the temporary folder.
  outputPath_.clear();
  write_ = write;
  user_ = user;
  container_ = container;
  outputSet_ = true;
  return ORVANE_OK;
}

// One run of the encoder over the spool file into `streamPath`.
// An MP4 run gets the record of its conversion in `mp4`.
int EncodeSession::Encode(const std::string& streamPath, AlsMp4Options* mp4) {
  EncodeRun run(threads_);
  AlsEncoder& enc = run.Encoder();
  if (enc.OpenInput(spool_.Path().c_str()) != 0) return ORVANE_ERR_OPEN;
  // The spool has to be described in full before AnalyseInput: sample format, byte order, and the
  // header and trailer sizes that separate the samples from the bytes around them.
  enc.SetRawMode(1);
  enc.SetChannels(channels_);
  enc.SetSampleType(format_ == ORVANE_PCM_F32 ? 1 : 0);
  enc.SetWordLength(8 * SampleBytes(format_));
  enc.SetSampleRate(rate_);
  enc.SetMsbFirst(msbFirst_ ? 1 : 0);
  enc.SetHeaderSize(headerBytes_);
  enc.SetTrailerSize(static_cast<int64_t>(trailer_.size()));
  AudioFormat format;
  if (enc.AnalyseInput(format) != 0) return ORVANE_ERR_INTERNAL;
  enc.SetFileType(fileType_);
  // The caller's file type goes into the record as well, since Mp4EncodingOptions reads it there
  // to decide on forceOafi.
  format.fileType = static_cast<uint8_t>(fileType_);
  ApplyCodingOptions(options_, format, enc);
  // The combination can be judged only after the options are applied, so the caller learns of it
  // from Finish.
  if (TwoMethodsWithoutJointStereo(enc.Settings())) return ORVANE_ERR_ARGUMENT;
  bool forceOafi = false;
  if (mp4) {
    if (options_.unitSizeLocation == 2) return ORVANE_ERR_ARGUMENT;  // MP4 samples are the units
    *mp4 = Mp4EncodingOptions(format, spool_.Path(), forceOafi);
  }
  // Mp4EncodingOptions may have raised forceOafi, so the output is opened after it.
  if (run.OpenOutput(streamPath.c_str(), mp4 != nullptr, forceOafi) != 0) return ORVANE_ERR_OPEN;
  const int64_t result = run.Encode();
  if (result < 0) return StatusOfEncoding(result, enc.Failure());
  if (run.Close() != 0) return ORVANE_ERR_WRITE;
  return ORVANE_OK;
}

int EncodeSession::Finish() {
  if (finished_ || !outputSet_) return ORVANE_ERR_STATE;
  // Set before any work, so a Finish that fails later cannot be repeated. A call without an output
  // returns above and may be tried again once one is set.
  finished_ = true;
  if (const int rc = OpenSpool()) return rc;
  if (!trailer_.empty() && std::fwrite(trailer_.data(), 1, trailer_.size(), spoolFile_) != trailer_.size())
    return ORVANE_ERR_WRITE;
  // Closing flushes the buffered bytes, which the encoder needs because it opens the spool by its
  // path. The pointer is cleared before the result is tested, so the destructor does not close it
  // twice.
  const int closed = std::fclose(spoolFile_);
  spoolFile_ = nullptr;
  if (closed != 0) return ORVANE_ERR_WRITE;

  // The result is written under a scratch name (beside the output file) and
  // takes the final name only once it is complete.
  const bool mp4 = container_ == ORVANE_CONTAINER_MP4;
  ScratchFile stream, result;
  if (!stream.Create(outputPath_)) return ORVANE_ERR_OPEN;
  AlsMp4Options opts;
  if (const int rc = Encode(stream.Path(), mp4 ? &opts : nullptr)) return rc;
  if (mp4) {
    if (!result.Create(outputPath_)) return ORVANE_ERR_OPEN;
    // Encode has filled in the rest of the record; the paths are added here because the result
    // file did not exist before.
    opts.inputPath = stream.Path();
    opts.outputPath = result.Path();
    if (StreamToMp4(opts)) return ORVANE_ERR_CONVERSION;
    return Deliver(result);
  }
  return Deliver(stream);
}

int EncodeSession::Deliver(ScratchFile& result) {
  std::FILE* f = std::fopen(result.Path().c_str(), "rb");
  if (!f) return ORVANE_ERR_READ;
  std::fseek(f, 0, SEEK_END);
  // The size is that of the finished output, in MP4 form if that was asked for, and is recorded
  // even if delivery then fails.
  bytes_ = std::ftell(f);
  std::rewind(f);
  int rc = ORVANE_OK;
  if (write_) {
    std::vector<uint8_t> piece(kPieceBytes);
    for (;;) {
      const size_t n = std::fread(piece.data(), 1, piece.size(), f);
      // Taking fewer bytes than offered counts as a write failure and ends the delivery.
      if (n > 0 && write_(user_, piece.data(), n) != n) {
        rc = ORVANE_ERR_WRITE;
        break;
      }
      // A short read is the end or an error, and ferror tells which. A file of exactly 131072
      // bytes takes two full reads and a third of 0 bytes, which makes no callback.
      if (n < piece.size()) {
        if (std::ferror(f)) rc = ORVANE_ERR_READ;
        break;
      }
    }
  }
  std::fclose(f);
  if (rc == ORVANE_OK && !write_ && !result.MoveTo(outputPath_)) rc = ORVANE_ERR_WRITE;
  return rc;
}
