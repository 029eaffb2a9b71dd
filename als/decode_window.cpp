// The decoder's frame loop on worker threads: random-access units whose
// sizes the stream states are decoded in parallel, each by a worker from its
// own position in the file; a stream without them is parsed on one worker
// and rebuilt on others, which share out its channels (or decoded on one
// worker where it cannot be staged).
// This thread hands out the units, checks their sizes as the loop on one
// thread does, and writes the frames in order, forming the CRC over them.
#include <algorithm>
#include <new>

#include "als/als_decoder.h"
#include "als/frame_setup.h"
#include "als/thread_plan.h"
#include "core/crc32.h"
#include "io/byte_order.h"
#include "io/sample_packing.h"

namespace {
// Frames in flight when one worker decodes the whole stream.
constexpr int64_t kStreamSlots = 8;
// Staged decoding hands frames over in groups of about this many samples (all
// channels), at most kMaxStageGroup frames (two groups of sets in flight).
constexpr int64_t kStageGroupSamples = 32768;
constexpr int64_t kMaxStageGroup = 16;
}  // namespace

void AlsDecoder::StartWindow() {
  windowTried_ = true;
  if (frames_ < 2 || inputPath_.empty()) return;
  const FrameConfig cfg = FrameConfigFromHeader(h_, samples_);
  DecodedStream st;
  st.frames = frames_;
  st.frameLength = static_cast<int>(h_.frameLength);
  st.lastLength = static_cast<int>(lastLength_);
  st.raDistance = h_.randomAccess;
  st.channels = h_.channels;
  st.bytesPerSample = PcmBytesPerSample(h_.resolution);
  // As the file writers pack them: 8-bit samples always as unsigned bytes.
  st.msbFirst = (h_.floating || st.bytesPerSample > 1) ? h_.msbFirst : 0;
  st.floating = h_.floating;
  try {
    st.position.resize(h_.channels);
    for (uint32_t c = 0; c < h_.channels; ++c) st.position[c] = h_.chanSort ? h_.chanPos[c] : c;
  } catch (const std::bad_alloc&) {
    return;
  }
  const int64_t frameBytes = std::max<int64_t>(1, int64_t(h_.channels) * cfg.bufferLength * st.bytesPerSample);
  ThreadPlan plan;
  int group = 0, sets = 0;
  if (UnitsApart()) {
    plan = PlanThreads(threads_, units_, h_.randomAccess, TaskOrder::kOneAhead, frameBytes);
  } else {
    // One decoder for the stream: in stages where the stream allows it (a
    // parsing worker, and rebuilding workers sharing out its channels; the
    // window takes the count from threads_), handing short frames over in
    // groups, else on one worker.
    const int64_t frameSamples = std::max<int64_t>(1, int64_t(h_.channels) * h_.frameLength);
    group = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(kMaxStageGroup, kStageGroupSamples / frameSamples)));
    // Two groups in flight, and the set whose history the newest writes.
    sets = std::min(FrameDecoder::kMaxStagedSets, std::max(4, 2 * group + 1));
    if (threads_ < 2 || !FrameDecoder::CanStage(cfg, sets)) group = sets = 0;
    plan.threads = group > 0 ? threads_ : 1;
    plan.slots = static_cast<int>(
        std::max<int64_t>(2, std::min(std::max<int64_t>(kStreamSlots, 2 * group), kWindowBytes / frameBytes)));
  }
  std::unique_ptr<DecodingWindow> w(new (std::nothrow) DecodingWindow);
  if (!w || !w->Start(cfg, st, inputPath_, plan.threads, plan.slots, group, sets)) return;
  decodingWindow_ = std::move(w);
  nextSegment_ = 0;
  // The frames start where the loop on one thread would read the first.
  segmentPos_ = window_.Tell();
}

// Hands out the segments whose first frame has room in the window. A unit
// size that cannot be read, or that cannot hold its frames, fails the run at
// the unit's first frame, as the loop on one thread does.
bool AlsDecoder::SubmitSegments() {
  const bool units = UnitsApart();
  const int64_t segments = units ? units_ : 1;
  while (nextSegment_ < segments && segmentFailedAt_ < 0) {
    StreamSegment seg;
    seg.firstFrame = units ? nextSegment_ * h_.randomAccess : 0;
    if (seg.firstFrame >= nextFrame_ + decodingWindow_->Slots()) break;
    seg.frames = units ? std::min<int64_t>(h_.randomAccess, frames_ - seg.firstFrame) : frames_;
    seg.start = segmentPos_;
    CodecFailure why = CodecFailure::kNone;
    if (units) {
      uint32_t size;
      if (h_.raFlag == 1) {
        uint8_t field[4];
        if (SeekAudioFile(in_, segmentPos_, 0) != 0 || ReadItems(field, 1, 4, in_) != 4) {
          why = CodecFailure::kInvalidStream;
          size = 0;
        } else {
          size = LoadU32BE(field);
          seg.start += 4;
        }
      } else {
        size = unitSizes_[static_cast<size_t>(nextSegment_)];
      }
      if (why == CodecFailure::kNone && !UnitCanHold(size, seg.firstFrame)) why = CodecFailure::kInvalidStream;
      seg.end = seg.start + size;
      segmentPos_ = seg.end;
    }
    if (why == CodecFailure::kNone && !decodingWindow_->Submit(seg)) why = CodecFailure::kMemory;
    if (why != CodecFailure::kNone) {
      segmentFailedAt_ = seg.firstFrame;
      segmentFailure_ = why;
      return false;
    }
    ++nextSegment_;
  }
  return true;
}

int AlsDecoder::DecodeFrameInWindow() {
  SubmitSegments();
  const int64_t index = nextFrame_++;
  const bool raFrame = h_.randomAccess > 0 && index % h_.randomAccess == 0;
  if (index == segmentFailedAt_) return static_cast<int>(Fail(segmentFailure_, 1));
  // The unit before this one used other than its stated bytes.
  if (raFrame && unitEndedWrong_) return static_cast<int>(Fail(CodecFailure::kInvalidStream, 1));
  const DecodedFrame& d = decodingWindow_->Wait(index);
  if (d.failure != CodecFailure::kNone) {
    if (d.failure == CodecFailure::kFloatSection) floatStatus_ = d.floatStatus;
    return static_cast<int>(Fail(d.failure, 1));
  }
  unitEndedWrong_ = d.segmentEndsWrong;
  if (h_.crcEnabled) crc_ = UpdateCrc(d.pcm.size(), crc_, d.pcm.data());
  if (capture_ && !Capture(d.pcm.data(), static_cast<int64_t>(d.pcm.size())))
    return static_cast<int>(Fail(CodecFailure::kMemory, 1));
  if (out_ && !d.pcm.empty() && WriteItems(d.pcm.data(), 1, d.pcm.size(), out_) != d.pcm.size())
    return static_cast<int>(Fail(CodecFailure::kWrite, 1));
  decodingWindow_->Release(index);
  return 0;
}
