// The decoder's per-frame step around the frame decoder: the random-access
// unit size in front of a unit, and the PCM output in the source file's
// channel order and byte layout, which the CRC covers.
#include <algorithm>
#include <new>

#include "als/als_decoder.h"
#include "core/crc32.h"
#include "io/sample_packing.h"

int AlsDecoder::DecodeFrame() {
  if (!prepared_ || nextFrame_ >= frames_) return 1;
  const int64_t index = nextFrame_++;
  const int n = static_cast<int>(nextFrame_ == frames_ ? lastLength_ : h_.frameLength);
  const bool raFrame = h_.randomAccess > 0 && index % h_.randomAccess == 0;

  // The unit size is only needed to find units without decoding them.
  if (raFrame && h_.raFlag == 1) {
    if (window_.Ensure(4) < 4) return 1;
    window_.Consume(4);
  }
  int rc;
  try {
    rc = coder_.DecodeFrame(window_, n, raFrame);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  if (rc != 0) return 1;

  // Coded channel c goes back to its position in the source file, a slice
  // of sample frames at a time.
  const uint32_t C = h_.channels;
  const int bps = PcmBytesPerSample(h_.resolution);
  for (int64_t done = 0; done < n; done += stagingFrames_) {
    const int64_t k = std::min<int64_t>(stagingFrames_, n - done);
    for (uint32_t c = 0; c < C; ++c)
      writePtrs_[h_.chanSort ? h_.chanPos[c] : c] = coder_.ChannelData(static_cast<int>(c)) + done;
    const int64_t bytes = int64_t(C) * k * bps;
    const int64_t written =
        WritePcmSamples(writePtrs_.data(), C, k, h_.resolution, h_.msbFirst, staging_.data(), out_);
    if (h_.crcEnabled) crc_ = UpdateCrc(static_cast<size_t>(bytes), crc_, staging_.data());
    if (out_ && written != bytes) return 1;
  }
  return 0;
}
