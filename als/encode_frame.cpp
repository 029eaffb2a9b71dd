// The encoder's per-frame step around the frame coder: reading the PCM
// samples into the coded channel order, the CRC, and the sizes of the
// random-access units (in front of each unit, or in the header's table).
#include <algorithm>
#include <new>

#include "als/als_encoder.h"
#include "als/header_constants.h"
#include "core/crc32.h"
#include "io/sample_packing.h"

namespace {
constexpr int64_t kMaxUnitBytes = 0xFFFFFFFF;
}  // namespace

// Overwrites the open unit's size field with the bytes of its frames and
// returns to where the output was.
bool AlsEncoder::PatchUnitSize() {
  if (unitFieldPos_ < 0) return true;
  const int64_t here = TellAudioFile(out_);
  if (here < 0 || SeekAudioFile(out_, unitFieldPos_, 0) != 0) return false;
  if (WriteU32BE(static_cast<uint32_t>(unitBytes_), out_) != 1) return false;
  unitFieldPos_ = -1;
  return SeekAudioFile(out_, here, 0) == 0;
}

// At a random-access frame: closes the unit before it and opens a new one.
int AlsEncoder::StartRandomAccessUnit() {
  if (unitBytes_ > kMaxUnitBytes) return 1;
  const int raFlag = d_.header.raFlag;
  if (raFlag == 1) {
    if (!PatchUnitSize()) return 1;
    unitFieldPos_ = TellAudioFile(out_);
    // Placeholder until the unit is complete.
    if (unitFieldPos_ < 0 || WriteU32BE(static_cast<uint32_t>(unitBytes_), out_) != 1) return 1;
  } else if (raFlag == 2 && nextFrame_ > 1) {
    unitSizes_.push_back(static_cast<uint32_t>(unitBytes_));
  }
  unitBytes_ = 0;
  return 0;
}

int AlsEncoder::EndFrame(int64_t frameBytes) {
  if (d_.raDistance == 0) return 0;
  unitBytes_ += frameBytes;
  if (nextFrame_ != d_.frames) return 0;
  // The last frame closes the last unit.
  if (unitBytes_ > kMaxUnitBytes) return 1;
  if (d_.header.raFlag == 1) return PatchUnitSize() ? 0 : 1;
  if (d_.header.raFlag == 2) unitSizes_.push_back(static_cast<uint32_t>(unitBytes_));
  return 0;
}

int AlsEncoder::EncodeFrame() {
  if (!headerWritten_ || nextFrame_ >= d_.frames) return 1;
  const StreamHeader& h = d_.header;
  const int64_t index = nextFrame_++;
  const int n = static_cast<int>(nextFrame_ == d_.frames ? d_.lastLength : h.frameLength);
  const uint32_t C = h.channels;

  // Coded channel c takes input channel channelOrder[c], a slice of sample
  // frames at a time.
  const int bps = PcmBytesPerSample(h.resolution);
  for (int64_t done = 0; done < n; done += stagingFrames_) {
    const int64_t k = std::min<int64_t>(stagingFrames_, n - done);
    for (uint32_t c = 0; c < C; ++c) {
      const uint32_t input = d_.rearranged ? static_cast<uint32_t>(s_.channelOrder[c]) : c;
      readPtrs_[input] = coder_.ChannelData(static_cast<int>(c)) + done;
    }
    const int64_t bytes = int64_t(C) * k * bps;
    if (ReadPcmSamples(readPtrs_.data(), C, k, h.resolution, h.msbFirst, staging_.data(), in_) != bytes)
      return static_cast<int>(Fail(CodecFailure::kRead, 1));
    if (h.crcEnabled) crc_ = UpdateCrc(static_cast<size_t>(bytes), crc_, staging_.data());
  }

  const bool raFrame = d_.raDistance > 0 && index % d_.raDistance == 0;
  if (raFrame && StartRandomAccessUnit() != 0) return 1;

  frameBytes_.clear();
  int rc;
  try {
    rc = coder_.EncodeFrame(n, raFrame, frameBytes_);
  } catch (const std::bad_alloc&) {
    return static_cast<int>(Fail(CodecFailure::kMemory, 1));
  }
  if (rc != 0) return 1;
  if (!frameBytes_.empty() && WriteItems(frameBytes_.data(), 1, frameBytes_.size(), out_) != frameBytes_.size())
    return 1;
  return EndFrame(static_cast<int64_t>(frameBytes_.size()));
}
