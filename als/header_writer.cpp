// The encoder's header step and its finishing step: the stream header with
// the PCM header bytes, placeholders for what is only known at the end (the
// trailer, the CRC, the random-access unit table), and filling them in.
#include <algorithm>
#include <new>

#include "als/als_encoder.h"
#include "als/byte_copy.h"
#include "als/frame_setup.h"
#include "als/header_constants.h"
#include "als/pcm_staging.h"
#include "core/crc32.h"
#include "io/sample_packing.h"

namespace {

bool WriteAll(const uint8_t* p, size_t n, AudioFile* f) {
  return n == 0 || WriteItems(p, 1, n, f) == n;
}

}  // namespace

bool AlsEncoder::AllocateBuffers() {
  const StreamHeader& h = d_.header;
  const bool table = d_.raDistance > 0 && h.raFlag == 2;
  try {
    // One buffer serves the packed header, the PCM header and trailer copies
    // and the placeholders, in pieces of at most 1 MiB.
    int64_t copy = std::max<int64_t>({d_.headerBytes, d_.trailerBytes, table ? 4 * d_.units : 0, 4});
    copy = std::min(copy, kCopyBufferBytes);
    scratch_.assign(std::max<size_t>(PackedHeaderBytes(h) + 4, static_cast<size_t>(copy)), 0);
    if (table) unitSizes_.reserve(static_cast<size_t>(d_.units));
    if (d_.frames == 0) return true;

    frameConfig_ = FrameConfigFromHeader(h, s_.samples);
    encoderOptions_ = EncoderOptions();
    encoderOptions_.lsbCheck = s_.lsbCheck;
    encoderOptions_.mccGroups = s_.mccGroups;
    encoderOptions_.orderSearch = s_.orderSearch;
    encoderOptions_.rlsLmsMode = s_.rlsLms;
    const FrameConfig& cfg = frameConfig_;
    // The frame coder of the loop on this thread is set up at its first frame:
    // with workers it is never needed.
    if (!job_.Allocate(cfg, encoderOptions_) || !history_.Allocate(cfg)) return false;

    const int bps = PcmBytesPerSample(cfg.resolution);
    stagingFrames_ = StagingFrames(h.channels, bps, cfg.bufferLength);
    staging_.assign(static_cast<size_t>(h.channels * bps * stagingFrames_), 0);
    const size_t frameBytes = static_cast<size_t>(cfg.channels) * cfg.bufferLength * bps;
    job_.bytes.reserve(frameBytes + frameBytes / 8 + 64);
    readPtrs_.assign(h.channels, nullptr);
    if (h.floating) {
      FloatOptions fo;
      fo.acfMode = s_.acfMode;
      fo.gain = s_.acfGain;
      fo.mlz = s_.mlz;
      if (!floatStage_.Init(cfg, fo)) return false;
      const size_t len = static_cast<size_t>(cfg.bufferLength);
      floatWords_.assign(static_cast<size_t>(cfg.channels) * len, 0);
      floatReadPtrs_.assign(h.channels, nullptr);
      floatFrame_.clear();
      for (int c = 0; c < cfg.channels; ++c) floatFrame_.push_back(floatWords_.data() + static_cast<size_t>(c) * len);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int64_t AlsEncoder::WriteHeader() {
  if (!in_ || !out_ || headerWritten_) return kWriteFailed;
  const int rc = DeriveStream(s_, oafi_, d_);
  if (rc != 0) return rc;
  if (!AllocateBuffers()) return Fail(CodecFailure::kMemory, kHeaderMemoryError);
  if (!mp4_ && static_cast<uint64_t>(s_.samples) >= kKeptOutside) return kTooManySamples;

  const StreamHeader& h = d_.header;
  const size_t packed = PackStreamHeader(h, scratch_.data(), scratch_.size());
  if (packed == 0 || !WriteAll(scratch_.data(), packed, out_)) return kWriteFailed;

  // The PCM header: the input starts with it.
  if (SeekAudioFile(in_, 0, 0) != 0) return kWriteFailed;
  if (oafi_) {
    if (SeekAudioFile(in_, s_.headerSize, 0) != 0) return kWriteFailed;
  } else if (!CopyFileBytes(in_, out_, d_.headerBytes, scratch_)) {
    return Fail(CopyFailure(), kWriteFailed);
  }

  trailerPos_ = TellAudioFile(out_);
  if (trailerPos_ < 0 || !WriteZeroBytes(out_, d_.trailerBytes, scratch_)) return kWriteFailed;
  if (h.crcEnabled) {
    crc_ = kCrcStart;
    if (!WriteZeroBytes(out_, 4, scratch_)) return kWriteFailed;
  }
  if (d_.raDistance > 0 && h.raFlag == 2 && !WriteZeroBytes(out_, 4 * d_.units, scratch_))
    return kWriteFailed;

  headerWritten_ = true;
  nextRead_ = 0;
  nextWrite_ = 0;
  unitBytes_ = 0;
  unitFieldPos_ = -1;
  return d_.frames;
}

int64_t AlsEncoder::FinishEncoding() {
  // The workers of the frame loop end here.
  codingWindow_.reset();
  if (!headerWritten_) return -1;
  const StreamHeader& h = d_.header;
  if (SeekAudioFile(out_, trailerPos_, 0) != 0) return -1;
  if (oafi_) {
    SeekAudioFile(in_, s_.trailerSize, 1);
  } else if (!CopyFileBytes(in_, out_, d_.trailerBytes, scratch_)) {
    return Fail(CopyFailure(), -1);
  }
  if (h.crcEnabled && WriteU32BE(~crc_, out_) != 1) return -1;
  if (d_.raDistance > 0 && h.raFlag == 2) {
    for (int64_t u = 0; u < d_.units; ++u) {
      const uint32_t size = u < static_cast<int64_t>(unitSizes_.size()) ? unitSizes_[static_cast<size_t>(u)] : 0;
      if (WriteU32BE(size, out_) != 1) return -1;
    }
  }
  if (SeekAudioFile(out_, 0, 2) != 0) return -1;
  return s_.trailerSize;
}
