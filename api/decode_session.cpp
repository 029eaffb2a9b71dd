/*
 * Decodes an ALS stream into memory and hands the samples out in chunks of the caller's size. Each
 * way of opening ends with a bare stream on disk, spooled from callbacks or rebuilt from MP4 where
 * needed, because Start reopens that path when a seek must begin again. NextFrame fills pcm_, and
 * Read and Seek consume it by moving pcmPos_ and position_ together. A failure there is kept in
 * failed_ and blocks later frames. OpenStream, Prepare, DecodeFrame and Finish, called in that
 * order, serve a caller that drives the loop itself.
 */
#include "api/decode_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "als/header_constants.h"
#include "api/mp4_bridge.h"
#include "api/pcm_layout.h"
#include "api/status_mapping.h"
#include "io/sample_packing.h"

namespace {

constexpr size_t kPieceBytes = size_t(1) << 16;

// True when the file starts as a bare stream does.
bool StartsAsStream(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t id[4] = {0, 0, 0, 0};
  const bool whole = std::fread(id, 1, 4, f) == 4;
  std::fclose(f);
  // The bytes are put together most significant first, so 1, 2, 3, 4 give 0x01020304. A file
  // shorter than four bytes is no stream, whatever was read.
  const uint32_t v = uint32_t(id[0]) << 24 | uint32_t(id[1]) << 16 | uint32_t(id[2]) << 8 | id[3];
  return whole && v == kAlsId;
}

}  // namespace

int DecodeSession::OpenFile(const char* path) {
  if (!path || !*path) return ORVANE_ERR_ARGUMENT;
  // Opened only to tell a file that cannot be read from one of the wrong format, since
  // StartsAsStream is false for both.
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return ORVANE_ERR_OPEN;
  std::fclose(f);
  return Open(path);
}

int DecodeSession::OpenCallbacks(orvane_read_fn read, orvane_seek_fn seek, void* user) {
  if (!read) return ORVANE_ERR_ARGUMENT;
  // A seek callback is optional, but a given one must manage to go to the start. Without it the
  // input is read from where it stands.
  if (seek && seek(user, 0, 0) != 0) return ORVANE_ERR_SEEK;
  if (!spooled_.Create()) return ORVANE_ERR_OPEN;
  std::FILE* f = std::fopen(spooled_.Path().c_str(), "wb");
  if (!f) return ORVANE_ERR_OPEN;
  std::vector<uint8_t> piece(kPieceBytes);
  int rc = ORVANE_OK;
  for (;;) {
    const size_t n = read(user, piece.data(), piece.size());
    // More than was asked for cannot be a count: a callback that returns -1 for failure arrives
    // here as the largest size_t.
    if (n > piece.size()) {
      rc = ORVANE_ERR_READ;
      break;
    }
    if (n == 0) break;
    if (std::fwrite(piece.data(), 1, n, f) != n) {
      rc = ORVANE_ERR_WRITE;
      break;
    }
  }
  // Buffered bytes may reach the disk only at the close, so its failure counts as a write error,
  // but it does not replace an earlier one.
  if (std::fclose(f) != 0 && rc == ORVANE_OK) rc = ORVANE_ERR_WRITE;
  if (rc != ORVANE_OK) return rc;
  return Open(spooled_.Path());
}

int DecodeSession::Open(const std::string& path) {
  if (StartsAsStream(path)) {
    streamPath_ = path;
  } else {
    if (!rebuilt_.Create()) return ORVANE_ERR_OPEN;
    if (Mp4ToStream(path, rebuilt_.Path(), opts_)) return ORVANE_ERR_FORMAT;
    streamPath_ = rebuilt_.Path();
    mp4_ = true;
  }
  return Start();
}

int DecodeSession::OpenStream(const std::string& streamPath, bool mp4, const AlsMp4Options& opts) {
  streamPath_ = streamPath;
  mp4_ = mp4;
  if (&opts != &opts_) opts_ = opts;
  dec_.reset(new (std::nothrow) AlsDecoder);
  if (!dec_) return ORVANE_ERR_MEMORY;
  // A new decoder knows nothing of an earlier SetThreads, so the count is given again on each
  // restart.
  dec_->SetThreads(threads_);
  if (dec_->OpenInput(streamPath_.c_str(), mp4_) != 0) return ORVANE_ERR_OPEN;
  if (dec_->ReadHeader(format_, props_, opts_) != 0) return ORVANE_ERR_FORMAT;
  fileType_ = dec_->RestoredFileType();
  if (mp4_ && opts_.fileType != 0xFF) fileType_ = opts_.fileType;
  const int bytes = PcmBytesPerSample(format_.resolution);
  sampleFormat_ = FormatOfWidth(bytes, format_.floating != 0);
  frameBytes_ = size_t(bytes) * format_.channels;
  pcm_.clear();
  pcmPos_ = 0;
  position_ = 0;
  finished_ = false;
  crcMismatch_ = false;
  // Holds again after a restart, since decoding then begins at the first frame.
  crcTrusted_ = true;
  return ORVANE_OK;
}

bool DecodeSession::Prepare() {
  if (dec_->PrepareDecoding(opts_) < 0) return false;
  dec_->CaptureFrames(&pcm_);
  return true;
}

int DecodeSession::Start() {
  if (const int rc = OpenStream(streamPath_, mp4_, opts_)) return rc;
  return Prepare() ? ORVANE_OK : StatusOfFailure(Failure());
}

bool DecodeSession::DecodeFrame(const uint8_t*& pcm, size_t& bytes) {
  pcm_.clear();
  pcmPos_ = 0;
  if (dec_->DecodeFrame() != 0) return false;
  pcm = pcm_.data();
  bytes = pcm_.size();
  return true;
}

bool DecodeSession::Finish() {
  if (dec_->FinishDecoding(opts_) < 0) return false;
  finished_ = true;
  crcMismatch_ = dec_->CrcMismatch() != 0;
  return true;
}

CodecFailure DecodeSession::CopyStored(bool trailer, const std::function<bool(const uint8_t*, size_t)>& sink) {
  const uint64_t size = static_cast<uint64_t>(trailer ? format_.trailerSize : format_.headerSize);
  if (size == 0) return CodecFailure::kNone;
  const int64_t pos = trailer ? dec_->StoredTrailerPos() : dec_->StoredHeaderPos();
  // Kept in the stream, or in the MP4 file beside it.
  const uint64_t offset = pos >= 0 ? uint64_t(pos) : (trailer ? opts_.trailerOffset : opts_.headerOffset);
  const std::string& path = pos >= 0 ? streamPath_ : opts_.sourcePath;
  // A negative size or offset becomes a value above INT64_MAX when made unsigned and is refused
  // here, before the offset is narrowed to off_t.
  if (offset > uint64_t(INT64_MAX) || size > uint64_t(INT64_MAX)) return failure_ = CodecFailure::kInvalidStream;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return failure_ = CodecFailure::kRead;
  CodecFailure why = CodecFailure::kNone;
  std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(size, kPieceBytes)));
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) why = CodecFailure::kInvalidStream;
  for (uint64_t done = 0; why == CodecFailure::kNone && done < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - done));
    // Bytes missing from the file count as a damaged stream; kRead is kept for a file that does
    // not open.
    if (std::fread(piece.data(), 1, n, f) != n) why = CodecFailure::kInvalidStream;
    else if (!sink(piece.data(), n)) why = CodecFailure::kWrite;
    done += n;
  }
  std::fclose(f);
  if (why != CodecFailure::kNone) failure_ = why;
  return why;
}

int DecodeSession::SetThreads(int threads) {
  if (threads < 1 || threads > AlsDecoder::kMaxThreads) return ORVANE_ERR_ARGUMENT;
  if (started_) return ORVANE_ERR_STATE;
  threads_ = threads;
  if (dec_) dec_->SetThreads(threads);
  return ORVANE_OK;
}

int DecodeSession::Info(orvane_stream_info& info) const {
  std::memset(&info, 0, sizeof info);
  const StreamHeader& h = dec_->Header();
  info.channels = format_.channels;
  info.sample_rate = format_.sampleRate;
  info.bits = format_.resolution;
  info.format = sampleFormat_;
  info.is_float = format_.floating;
  info.msb_first = format_.msbFirst;
  info.samples = format_.samples;
  info.file_type = fileType_;
  info.container = mp4_ ? ORVANE_CONTAINER_MP4 : ORVANE_CONTAINER_ALS;
  info.header_bytes = format_.headerSize;
  info.trailer_bytes = format_.trailerSize;
  info.frame_length = props_.frameLength;
  info.max_order = props_.maxOrder;
  info.adaptive_order = props_.adaptiveOrder;
  info.joint_stereo = props_.jointStereo;
  info.block_switching = props_.bsLevel;
  info.bgmc = props_.bgmc;
  info.multichannel = props_.mcc;
  info.ltp = props_.ltp;
  info.rls_lms = h.rlsLms ? 1 : 0;
  info.random_access = props_.randomAccess;
  info.unit_size_location = props_.raFlag == 1 ? 0 : (props_.raFlag == 2 ? 1 : 2);
  info.crc = props_.crcEnabled;
  return ORVANE_OK;
}

int DecodeSession::StoredBytes(bool trailer, void* buffer, size_t capacity, size_t* bytes) {
  const uint64_t size = static_cast<uint64_t>(trailer ? format_.trailerSize : format_.headerSize);
  if (size > SIZE_MAX) return ORVANE_ERR_LIMIT;
  *bytes = static_cast<size_t>(size);
  if (!buffer || capacity == 0) return ORVANE_OK;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  // Up to the caller's capacity: a sink that refuses the rest ends the copy.
  const CodecFailure why = CopyStored(trailer, [&](const uint8_t* p, size_t n) {
    const size_t k = std::min(n, capacity - done);
    std::memcpy(out + done, p, k);
    done += k;
    // Also false when the copy fills the buffer exactly; the kWrite this causes is taken as
    // success below.
    return done < capacity;
  });
  // Cleared because Failure() prefers failure_ to the decoder's own: left set, it would hide the
  // reason of a later decoding failure.
  failure_ = CodecFailure::kNone;
  if (why == CodecFailure::kWrite || why == CodecFailure::kNone) return ORVANE_OK;
  return why == CodecFailure::kRead ? ORVANE_ERR_OPEN : ORVANE_ERR_INVALID_STREAM;
}

bool DecodeSession::NextFrame() {
  if (failed_ != ORVANE_OK || finished_) return false;
  started_ = true;
  pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(pcmPos_));
  pcmPos_ = 0;
  if (dec_->NextFrame() < dec_->Frames()) {
    if (dec_->DecodeFrame() == 0) return true;
    Fail(StatusOfFailure(Failure()));
    return false;
  }
  // After the last frame (also of a stream without frames): the verdict.
  if (!Finish()) Fail(StatusOfFailure(Failure()));
  return false;
}

int DecodeSession::Read(void* buffer, size_t frames, size_t* got, bool original) {
  *got = 0;
  if (frames > 0 && !buffer) return ORVANE_ERR_ARGUMENT;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const size_t outFrameBytes = original ? frameBytes_ : size_t(SampleBytes(sampleFormat_)) * format_.channels;
  while (*got < frames) {
    // Decodes only when nothing is left over: with 4096 samples per channel in a frame and
    // requests of 1000, the fifth call takes the last 96 and then 904 of the next frame.
    if (pcmPos_ >= pcm_.size() && !NextFrame()) break;
    const size_t available = (pcm_.size() - pcmPos_) / frameBytes_;
    const size_t k = std::min(available, frames - *got);
    if (original)
      std::memcpy(out + *got * outFrameBytes, pcm_.data() + pcmPos_, k * frameBytes_);
    else
      FromFileLayout(pcm_.data() + pcmPos_, k * format_.channels, sampleFormat_, format_.msbFirst != 0,
                     out + *got * outFrameBytes);
    pcmPos_ += k * frameBytes_;
    *got += k;
    position_ += static_cast<int64_t>(k);
  }
  // Frames already delivered are reported as success even when decoding then failed; the next call
  // finds failed_ set, gets nothing and returns it.
  return *got > 0 ? ORVANE_OK : failed_;
}

int DecodeSession::Seek(int64_t sample) {
  if (sample < 0 || sample > format_.samples) return ORVANE_ERR_SEEK;
  if (failed_ != ORVANE_OK) return failed_;
  started_ = true;
  const int64_t n = props_.frameLength;
  const int64_t frame = sample / n;
  const int ra = props_.randomAccess;
  // Jumps to the start of a unit: with 2048 samples a frame and units of 4 frames, sample 20000
  // lies in frame 9, so decoding starts at frame 8, sample 16384, and the loop at the end skips
  // 3616 more. Going back into the first unit is left to the restart below, which keeps the CRC
  // verdict usable.
  if (dec_->UnitsSeekable() && frame < dec_->Frames() && frame >= ra) {
    // From the unit holding the sample: the frames before it are not decoded.
    const int64_t first = frame - frame % ra;
    if (!dec_->SeekToUnit(first)) return Fail(ORVANE_ERR_INVALID_STREAM);
    pcm_.clear();
    pcmPos_ = 0;
    position_ = first * n;
    finished_ = false;
    // The frames jumped over do not enter the check, so the CRC gives no verdict until a restart
    // sets this again.
    crcTrusted_ = false;
  } else if (sample < position_ || finished_) {
    // Without reachable units (or into the first one): from the start.
    if (const int rc = Start()) return Fail(rc);
  }
  // Forward to the sample through the frames in between.
  while (position_ < sample) {
    // Without a decoding error, the stream ended before a sample that its header promised. That is
    // a seek error, and it is not kept in failed_.
    if (pcmPos_ >= pcm_.size() && !NextFrame()) return failed_ != ORVANE_OK ? failed_ : ORVANE_ERR_SEEK;
    const int64_t available = static_cast<int64_t>((pcm_.size() - pcmPos_) / frameBytes_);
    const int64_t k = std::min(available, sample - position_);
    pcmPos_ += static_cast<size_t>(k) * frameBytes_;
    position_ += k;
  }
  return ORVANE_OK;
}

int DecodeSession::Crc(int* verdict) const {
  // That the stream has no CRC is known from its header at once; otherwise a verdict needs
  // decoding from the first frame through to Finish.
  if (!props_.crcEnabled) *verdict = ORVANE_CRC_NONE;
  else if (!finished_ || !crcTrusted_) *verdict = ORVANE_CRC_UNKNOWN;
  else *verdict = crcMismatch_ ? ORVANE_CRC_MISMATCH : ORVANE_CRC_OK;
  return ORVANE_OK;
}
