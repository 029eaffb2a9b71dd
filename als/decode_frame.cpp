// The decoder's per-frame step around the frame decoder: the random-access
// units with their sizes, and the PCM output in the source file's channel
// order and byte layout, which the CRC covers.
#include <algorithm>
#include <new>

#include "als/als_decoder.h"
#include "core/crc32.h"
#include "io/byte_order.h"
#include "io/sample_packing.h"

bool AlsDecoder::Capture(const uint8_t* pcm, int64_t bytes) {
  try {
    capture_->insert(capture_->end(), pcm, pcm + bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool AlsDecoder::UnitEndsHere() const { return unitEnd_ < 0 || window_.Tell() == unitEnd_; }

// At a random-access frame: the unit before it must have used exactly the
// bytes its size stated, and the new unit's size bounds what its frames may
// read, so that a wrong size or a damaged frame is found at once.
bool AlsDecoder::StartUnit(int64_t frameIndex) {
  if (!UnitEndsHere()) return false;
  window_.ClearEnd();
  uint32_t size;
  if (h_.raFlag == 1) {
    if (window_.Ensure(4) < 4) return false;
    size = LoadU32BE(window_.Data());
    window_.Consume(4);
  } else if (h_.raFlag == 2) {
    size = unitSizes_[static_cast<size_t>(frameIndex / h_.randomAccess)];
  } else {
    return true;  // the stream does not state unit sizes
  }
  unitEnd_ = window_.Tell() + size;
  window_.SetEnd(unitEnd_);
  return UnitCanHold(size, frameIndex);
}

bool AlsDecoder::UnitCanHold(uint32_t size, int64_t frameIndex) const {
  const int64_t frames = std::min<int64_t>(h_.randomAccess, frames_ - frameIndex);
  return int64_t(size) >= frames * MinimumFrameBytes(h_);
}

int AlsDecoder::DecodeFrame() {
  if (!prepared_ || nextFrame_ >= frames_) return 1;
  if (threads_ > 1 && !windowTried_) StartWindow();
  if (decodingWindow_) return DecodeFrameInWindow();
  const int64_t index = nextFrame_++;
  const bool last = nextFrame_ == frames_;
  const int n = static_cast<int>(last ? lastLength_ : h_.frameLength);
  const bool raFrame = h_.randomAccess > 0 && index % h_.randomAccess == 0;

  if (raFrame && !StartUnit(index)) return static_cast<int>(Fail(CodecFailure::kInvalidStream, 1));
  int rc;
  try {
    rc = coder_.DecodeFrame(window_, n, raFrame);
  } catch (const std::bad_alloc&) {
    return static_cast<int>(Fail(CodecFailure::kMemory, 1));
  }
  if (rc == kInvalidBitStream) return static_cast<int>(Fail(CodecFailure::kInvalidBitStream, 1));
  if (rc == FrameDecoder::kFloatSectionFailed) {
    floatStatus_ = coder_.FloatFailure();
    return static_cast<int>(Fail(CodecFailure::kFloatSection, 1));
  }
  if (rc != 0 || (last && !UnitEndsHere())) return static_cast<int>(Fail(CodecFailure::kInvalidStream, 1));

  // Coded channel c goes back to its position in the source file, a slice
  // of sample frames at a time: the integer samples, or the float words in
  // the file's byte order.
  const uint32_t C = h_.channels;
  const int bps = PcmBytesPerSample(h_.resolution);
  for (int64_t done = 0; done < n; done += stagingFrames_) {
    const int64_t k = std::min<int64_t>(stagingFrames_, n - done);
    for (uint32_t c = 0; c < C; ++c) {
      const uint32_t pos = h_.chanSort ? h_.chanPos[c] : c;
      if (h_.floating)
        floatPtrs_[pos] = coder_.FloatData(static_cast<int>(c)) + done;
      else
        writePtrs_[pos] = coder_.ChannelData(static_cast<int>(c)) + done;
    }
    const int64_t bytes = int64_t(C) * k * bps;
    const int64_t written =
        h_.floating ? WriteFloatSamples(floatPtrs_.data(), C, k, h_.msbFirst, staging_.data(), out_)
                    : WritePcmSamples(writePtrs_.data(), C, k, h_.resolution, h_.msbFirst, staging_.data(), out_);
    if (h_.crcEnabled) crc_ = UpdateCrc(static_cast<size_t>(bytes), crc_, staging_.data());
    if (capture_ && !Capture(staging_.data(), bytes)) return static_cast<int>(Fail(CodecFailure::kMemory, 1));
    if (out_ && written != bytes) return static_cast<int>(Fail(CodecFailure::kWrite, 1));
  }
  return 0;
}
