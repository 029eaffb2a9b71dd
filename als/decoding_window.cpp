#include "als/decoding_window.h"

#include <new>

#include "frame/frame_decoder.h"
#include "io/audio_file.h"
#include "io/input_window.h"
#include "io/sample_packing.h"

struct DecodingWindow::Worker {
  FrameDecoder coder;
  AudioFile* file = nullptr;
  InputWindow in;
  std::vector<const int32_t*> ptrs;
  ~Worker() { CloseAudioFile(file); }
};

DecodingWindow::DecodingWindow() = default;
DecodingWindow::~DecodingWindow() { Stop(); }

bool DecodingWindow::Start(const FrameConfig& cfg, const DecodedStream& stream, const std::string& path, int threads,
                           int slots) {
  Stop();
  stopping_ = false;
  released_ = 0;
  try {
    stream_ = stream;
    slots_ = std::vector<Slot>(static_cast<size_t>(slots < 2 ? 2 : slots));
    workers_.clear();
    for (int i = 0; i < threads; ++i) {
      std::unique_ptr<Worker> w(new Worker);
      if (!w->coder.Init(cfg) || OpenAudioFileForReading(path.c_str(), &w->file) != 0) return false;
      w->ptrs.assign(stream.channels, nullptr);
      workers_.push_back(std::move(w));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return pool_.Start(threads) > 0;
}

bool DecodingWindow::Submit(const StreamSegment& segment) {
  return pool_.Submit([this, segment](int worker) { Decode(segment, worker); });
}

bool DecodingWindow::Claim(int64_t frame) {
  std::unique_lock<std::mutex> lock(m_);
  changed_.wait(lock, [&] { return stopping_ || frame < released_ + Slots(); });
  if (stopping_) return false;
  Slot& s = At(frame);
  s.index = frame;
  s.done = false;
  return true;
}

void DecodingWindow::Finish(int64_t frame) {
  {
    std::lock_guard<std::mutex> lock(m_);
    At(frame).done = true;
  }
  changed_.notify_all();
}

void DecodingWindow::Decode(const StreamSegment& segment, int worker) {
  Worker& w = *workers_[static_cast<size_t>(worker)];
  const bool bounded = segment.end >= 0;
  const bool placed = SeekAudioFile(w.file, segment.start, 0) == 0;
  w.in.Attach(w.file);
  if (bounded)
    w.in.SetEnd(segment.end);
  else
    w.in.ClearEnd();
  const int64_t last = segment.firstFrame + segment.frames - 1;
  for (int64_t f = segment.firstFrame; f <= last; ++f) {
    if (!Claim(f)) return;
    DecodedFrame& out = At(f).frame;
    out.failure = CodecFailure::kNone;
    out.segmentEndsWrong = false;
    const int n = f == stream_.frames - 1 ? stream_.lastLength : stream_.frameLength;
    const bool ra = stream_.raDistance > 0 && f % stream_.raDistance == 0;
    int rc = 1;
    try {
      if (placed) rc = w.coder.DecodeFrame(w.in, n, ra);
    } catch (const std::bad_alloc&) {
      rc = -1;
      out.failure = CodecFailure::kMemory;
    }
    if (rc == FrameDecoder::kFloatSectionFailed) {
      out.failure = CodecFailure::kFloatSection;
      out.floatStatus = w.coder.FloatFailure();
    } else if (rc == kInvalidBitStream) {
      out.failure = CodecFailure::kInvalidBitStream;
    } else if (rc > 0) {
      out.failure = CodecFailure::kInvalidStream;
    }
    // The stream's last frame ends the last unit where its size says.
    if (out.failure == CodecFailure::kNone && f == stream_.frames - 1 && bounded && w.in.Tell() != segment.end)
      out.failure = CodecFailure::kInvalidStream;
    if (out.failure == CodecFailure::kNone) {
      const uint32_t C = stream_.channels;
      for (uint32_t c = 0; c < C; ++c) {
        const int32_t* data = stream_.floating ? reinterpret_cast<const int32_t*>(w.coder.FloatData(static_cast<int>(c)))
                                               : w.coder.ChannelData(static_cast<int>(c));
        w.ptrs[stream_.position[c]] = data;
      }
      try {
        out.pcm.resize(static_cast<size_t>(C) * static_cast<size_t>(n) * static_cast<size_t>(stream_.bytesPerSample));
        PackSamples(w.ptrs.data(), C, n, stream_.bytesPerSample, stream_.msbFirst, out.pcm.data());
      } catch (const std::bad_alloc&) {
        out.failure = CodecFailure::kMemory;
      }
      if (f == last && bounded) out.segmentEndsWrong = w.in.Tell() != segment.end;
    }
    const bool failed = out.failure != CodecFailure::kNone;
    Finish(f);
    if (failed) return;
  }
}

const DecodedFrame& DecodingWindow::Wait(int64_t frame) {
  std::unique_lock<std::mutex> lock(m_);
  Slot& s = At(frame);
  changed_.wait(lock, [&] { return s.index == frame && s.done; });
  return s.frame;
}

void DecodingWindow::Release(int64_t frame) {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (frame + 1 > released_) released_ = frame + 1;
  }
  changed_.notify_all();
}

void DecodingWindow::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = true;
  }
  changed_.notify_all();
  pool_.Stop();
}
