// The encoder's frame loop around the frame coder, in three stages: reading
// the PCM samples into a frame job in coded channel order (with the CRC),
// coding the job, and writing it with the sizes of the random-access units
// (in front of each unit, or in the header's table).
#include <algorithm>
#include <new>

#include "als/als_encoder.h"
#include "als/header_constants.h"
#include "core/crc32.h"
#include "io/sample_packing.h"

namespace {
constexpr int64_t kMaxUnitBytes = 0xFFFFFFFF;
}  // namespace

bool AlsEncoder::InitFrameJob(FrameJob& job) const {
  return headerWritten_ && job.Allocate(frameConfig_, encoderOptions_);
}

bool AlsEncoder::InitFrameEncoder(FrameEncoder& coder) const {
  return headerWritten_ && coder.Init(frameConfig_, encoderOptions_);
}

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

// At random-access frame `index`: closes the unit before it and opens a new one.
int AlsEncoder::StartRandomAccessUnit(int64_t index) {
  if (unitBytes_ > kMaxUnitBytes) return 1;
  const int raFlag = d_.header.raFlag;
  if (raFlag == 1) {
    if (!PatchUnitSize()) return 1;
    unitFieldPos_ = TellAudioFile(out_);
    // Placeholder until the unit is complete.
    if (unitFieldPos_ < 0 || WriteU32BE(static_cast<uint32_t>(unitBytes_), out_) != 1) return 1;
  } else if (raFlag == 2 && index > 0) {
    unitSizes_.push_back(static_cast<uint32_t>(unitBytes_));
  }
  unitBytes_ = 0;
  return 0;
}

int AlsEncoder::EndFrame(int64_t index, int64_t frameBytes) {
  if (d_.raDistance == 0) return 0;
  unitBytes_ += frameBytes;
  if (index != d_.frames - 1) return 0;
  // The last frame closes the last unit.
  if (unitBytes_ > kMaxUnitBytes) return 1;
  if (d_.header.raFlag == 1) return PatchUnitSize() ? 0 : 1;
  if (d_.header.raFlag == 2) unitSizes_.push_back(static_cast<uint32_t>(unitBytes_));
  return 0;
}

int AlsEncoder::ReadFrame(FrameJob& job) {
  CodecFailure why = CodecFailure::kNone;
  if (ReadInto(job, why) == 0) return 0;
  return static_cast<int>(Fail(why, 1));
}

int AlsEncoder::ReadInto(FrameJob& job, CodecFailure& why) {
  if (!headerWritten_ || nextRead_ >= d_.frames || job.Channels() != frameConfig_.channels) return 1;
  const StreamHeader& h = d_.header;
  job.index = nextRead_++;
  job.n = static_cast<int>(nextRead_ == d_.frames ? d_.lastLength : h.frameLength);
  job.raFrame = d_.raDistance > 0 && job.index % d_.raDistance == 0;
  job.bytes.clear();
  history_.CopyTo(job);

  // Coded channel c takes input channel channelOrder[c], a slice of sample
  // frames at a time. Float samples go to the float step's buffers.
  const uint32_t C = h.channels;
  const int bps = PcmBytesPerSample(h.resolution);
  for (int64_t done = 0; done < job.n; done += stagingFrames_) {
    const int64_t k = std::min<int64_t>(stagingFrames_, job.n - done);
    for (uint32_t c = 0; c < C; ++c) {
      const uint32_t input = d_.rearranged ? static_cast<uint32_t>(s_.channelOrder[c]) : c;
      if (h.floating)
        floatReadPtrs_[input] = floatFrame_[c] + done;
      else
        readPtrs_[input] = job.Channel(static_cast<int>(c)) + done;
    }
    const int64_t bytes = int64_t(C) * k * bps;
    const int64_t got = h.floating ? ReadFloatSamples(C, k, h.msbFirst, staging_.data(), in_, floatReadPtrs_.data())
                                   : ReadPcmSamples(readPtrs_.data(), C, k, h.resolution, h.msbFirst, staging_.data(), in_);
    if (got != bytes) {
      why = CodecFailure::kRead;
      return 1;
    }
    if (h.crcEnabled) crc_ = UpdateCrc(static_cast<size_t>(bytes), crc_, staging_.data());
  }
  // Float samples become integer parts and the frame's section, in frame
  // order, before the history for the next frame is taken.
  if (h.floating && floatStage_.Split(floatFrame_.data(), job) != 0) {
    why = CodecFailure::kMemory;
    return 1;
  }
  history_.TakeFrom(job);
  return 0;
}

int AlsEncoder::CodeFrame(FrameJob& job) {
  if (!headerWritten_) return 1;
  try {
    if (!coder_.Ready() && !InitFrameEncoder(coder_)) return CodeResult(job, kFrameFailed, true);
    return CodeResult(job, coder_.Code(job), false);
  } catch (const std::bad_alloc&) {
    return CodeResult(job, kFrameFailed, true);
  }
}

int AlsEncoder::CodeResult(const FrameJob& job, int result, bool memory) {
  if (memory) return static_cast<int>(Fail(CodecFailure::kMemory, 1));
  switch (result) {
    case kFrameCoded:
      return 0;
    case kFrameNegativePairSize:
      pairSizes_[0] = job.pairSizes[0];
      pairSizes_[1] = job.pairSizes[1];
      return static_cast<int>(Fail(CodecFailure::kPairSize, 1));
    default:
      return 1;
  }
}

int AlsEncoder::WriteFrame(const FrameJob& job) {
  if (!headerWritten_ || job.index != nextWrite_) return 1;
  ++nextWrite_;
  if (job.raFrame && StartRandomAccessUnit(job.index) != 0) return 1;
  const std::vector<uint8_t>& b = job.bytes;
  if (!b.empty() && WriteItems(b.data(), 1, b.size(), out_) != b.size()) return 1;
  return EndFrame(job.index, static_cast<int64_t>(b.size()));
}

int AlsEncoder::EncodeFrame() {
  if (threads_ > 1 && !windowTried_) StartWindow();
  if (codingWindow_) return EncodeFrameInWindow();
  if (ReadFrame(job_) != 0 || CodeFrame(job_) != 0 || WriteFrame(job_) != 0) return 1;
  return 0;
}
