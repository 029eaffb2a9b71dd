/*
 * Decodes stream segments on pool threads and leaves the frames' PCM bytes, or a failure, in ring
 * slots for the owning thread. Unstaged, one task takes a whole segment: Decode claims a slot,
 * decodes, packs and finishes it, frame after frame. Staged, Parse fills the decoder's sets, the
 * Rebuild tasks work on their shares, and the last share to finish calls Post. While workers run,
 * progress counters and slot states change under m_, and changed_ wakes waiting threads. Start
 * comes before Submit; the owner then pairs Wait with Release in frame order, which lets workers
 * move on.
 */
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

// Defined here, where Worker is complete, because the vector of unique_ptr<Worker> must be able to
// delete its elements.
DecodingWindow::DecodingWindow() = default;
// Queued tasks hold `this`, so the workers must end before the members go.
DecodingWindow::~DecodingWindow() { Stop(); }

namespace {
// A parse that ran out of memory.
constexpr int kParseMemory = -1;
}  // namespace

bool DecodingWindow::Start(const FrameConfig& cfg, const DecodedStream& stream, const std::string& path, int threads,
                           int slots, int stagedGroup, int stagedSets) {
  // Workers of an earlier run must be gone before their slots and decoders are replaced below.
  Stop();
  stopping_ = false;
  released_ = 0;
  const bool staged = stagedGroup > 0;
  staged_ = staged;
  group_ = staged ? stagedGroup : 1;
  sets_ = staged ? stagedSets : 0;
  parsed_ = rebuilt_ = 0;
  starved_ = false;
  for (bool& p : posted_) p = false;
  // The stages share one decoder and file.
  const int decoders = staged ? 1 : threads;
  // One thread parses, the rest rebuild: with 4 threads and RebuildWorkers giving 2, shares_ is 2
  // and 3 threads start.
  shares_ = staged ? std::max(1, std::min(threads - 1, FrameDecoder::RebuildWorkers(cfg))) : 0;
  if (staged) threads = 1 + shares_;
  try {
    stream_ = stream;
    slots_ = std::vector<Slot>(static_cast<size_t>(slots < 2 ? 2 : slots));
    workers_.clear();
    for (int i = 0; i < decoders; ++i) {
      std::unique_ptr<Worker> w(new Worker);
      if (!w->coder.Init(cfg, sets_, shares_) || OpenAudioFileForReading(path.c_str(), &w->file) != 0) return false;
      w->ptrs.assign(stream.channels, nullptr);
      workers_.push_back(std::move(w));
    }
    if (staged) {
      // The decoder's own count after Init is the one that holds; the gate, the pack pointers and
      // the thread count must agree with it.
      shares_ = workers_[0]->coder.RebuildWorkerCount();
      threads = 1 + shares_;
      gate_.Reset(shares_);
      packPtrs_.assign(static_cast<size_t>(shares_), std::vector<const int32_t*>(stream.channels, nullptr));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Every stage runs, or none.
  return pool_.Start(threads) == threads;
}

bool DecodingWindow::Submit(const StreamSegment& segment) {
  if (staged_) {
    // Each of these 1 + shares_ tasks stays on its thread for the whole segment and waits for the
    // others, so each needs a thread to itself.
    if (!pool_.Submit([this, segment](int) { Parse(segment); })) return false;
    for (int share = 0; share < shares_; ++share)
      if (!pool_.Submit([this, segment, share](int) { Rebuild(segment, share); })) return false;
    return true;
  }
  return pool_.Submit([this, segment](int worker) { Decode(segment, worker); });
}

// An rc of 0 leaves `out` as it is, so callers clear the failure first. The named codes are tested
// before the general rc > 0.
void DecodingWindow::NoteResult(DecodedFrame& out, int rc, const FrameDecoder& coder) {
  if (rc == FrameDecoder::kFloatSectionFailed) {
    out.failure = CodecFailure::kFloatSection;
    out.floatStatus = coder.FloatFailure();
  } else if (rc == kInvalidBitStream) {
    out.failure = CodecFailure::kInvalidBitStream;
  } else if (rc == kParseMemory) {
    out.failure = CodecFailure::kMemory;
  } else if (rc > 0) {
    out.failure = CodecFailure::kInvalidStream;
  }
}

template <typename Data>
void DecodingWindow::Pack(DecodedFrame& out, std::vector<const int32_t*>& ptrs, int n, Data data) {
  const uint32_t C = stream_.channels;
  // With position {1, 0}, coded channel 0 fills ptrs[1], so the packer sees the channels in file
  // order.
  for (uint32_t c = 0; c < C; ++c) ptrs[stream_.position[c]] = data(static_cast<int>(c));
  try {
    out.pcm.resize(static_cast<size_t>(C) * static_cast<size_t>(n) * static_cast<size_t>(stream_.bytesPerSample));
    PackSamples(ptrs.data(), C, n, stream_.bytesPerSample, stream_.msbFirst, out.pcm.data());
  } catch (const std::bad_alloc&) {
    out.failure = CodecFailure::kMemory;
  }
}

// News held back for a group must go out before this thread sleeps: the other stage may be waiting
// for just that news, and both would then sleep for good.
template <typename Pred>
void DecodingWindow::Await(std::unique_lock<std::mutex>& lock, bool* pending, Pred pred) {
  if (pred()) return;
  if (pending && *pending) {
    *pending = false;
    changed_.notify_all();
  }
  changed_.wait(lock, pred);
}

// The stages tell each other (and the writing thread) of their progress once
// a group of frames is done, or before they wait, not at every frame: short
// frames cost little more to decode than a thread's wake-up.
void DecodingWindow::Parse(const StreamSegment& segment) {
  Worker& w = *workers_[0];
  const bool placed = SeekAudioFile(w.file, segment.start, 0) == 0;
  w.in.Attach(w.file);
  w.in.ClearEnd();
  bool pending = false, predictors = true;
  const int64_t last = segment.firstFrame + segment.frames - 1;
  for (int64_t f = segment.firstFrame; f <= last; ++f) {
    {
      // Frame f's set is free once the frame before in it is rebuilt and
      // packed, and the frame after that, whose history frame f's rebuilding
      // writes into the next set.
      std::unique_lock<std::mutex> lock(m_);
      // With 4 sets and rebuilt_ at 0, frames 0 to 2 may be parsed; frame 3 waits until rebuilt_
      // is 1.
      Await(lock, &pending, [&] { return stopping_ || f < rebuilt_ + sets_ - 1; });
      if (stopping_) return;
      // While the rebuilding workers wait for frames, they make the
      // predictors themselves.
      predictors = !starved_;
      starved_ = false;
    }
    // Stays 1 when the seek failed, which NoteResult turns into kInvalidStream.
    int rc = 1;
    try {
      if (placed) rc = w.coder.ParseFrame(w.in, Length(f), RaFrame(f), f, predictors);
    } catch (const std::bad_alloc&) {
      rc = kParseMemory;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      // The result and the share count are in place before parsed_ rises; rebuilding workers read
      // them only after seeing parsed_ under the same lock, so a relaxed store is enough.
      parseResult_[f % sets_] = rc;
      sharesLeft_[f % sets_].store(shares_, std::memory_order_relaxed);
      parsed_ = f + 1;
    }
    pending = true;
    // With groups of 4 the others are told after frames 3, 7 and so on. A failure or the last
    // frame is told at once, as no later frame would do it.
    if (rc != 0 || f == last || (f + 1 - segment.firstFrame) % group_ == 0) {
      pending = false;
      changed_.notify_all();
    }
    if (rc != 0) return;
  }
}

void DecodingWindow::Rebuild(const StreamSegment& segment, int share) {
  Worker& w = *workers_[0];
  bool pending = false;
  const int64_t last = segment.firstFrame + segment.frames - 1;
  for (int64_t f = segment.firstFrame; f <= last; ++f) {
    int rc;
    {
      std::unique_lock<std::mutex> lock(m_);
      if (parsed_ <= f) starved_ = true;
      Await(lock, &pending, [&] { return stopping_ || parsed_ > f; });
      if (stopping_) return;
      rc = parseResult_[f % sets_];
    }
    if (rc == 0 && !w.coder.RebuildShare(f, share, gate_)) return;
    // The last share done packs the frame, having seen the others' samples.
    if (sharesLeft_[f % sets_].fetch_sub(1, std::memory_order_acq_rel) == 1) {
      if (!Post(f, rc, share, f == last, &pending)) return;
    }
    // After a failed parse each share still counts down above, so that one of them posts the
    // failure; then all leave.
    if (rc != 0) return;
  }
}

bool DecodingWindow::Post(int64_t f, int rc, int share, bool last, bool* pending) {
  if (!Claim(f, pending)) return false;
  // Between Claim and `done` the slot belongs to this thread, so it is filled without the lock.
  DecodedFrame& out = At(f).frame;
  out.failure = CodecFailure::kNone;
  out.segmentEndsWrong = false;
  const int n = Length(f);
  NoteResult(out, rc, workers_[0]->coder);
  if (out.failure == CodecFailure::kNone) {
    const FrameDecoder& coder = workers_[0]->coder;
    // Posters of different frames pack at once: each share packs through
    // pointers of its own.
    Pack(out, packPtrs_[static_cast<size_t>(share)], n, [&](int c) { return coder.StagedData(f, c); });
  }
  // Read before `done` is set: after that the owner may release the slot and another frame may
  // take it.
  const bool failed = out.failure != CodecFailure::kNone;
  {
    std::lock_guard<std::mutex> lock(m_);
    At(f).done = true;
    posted_[f % sets_] = true;
    // Frames can be posted out of order. If 5 comes before 4, rebuilt_ stays at 4 with 5 marked;
    // posting 4 then moves it to 6.
    while (rebuilt_ < parsed_ && posted_[rebuilt_ % sets_]) {
      posted_[rebuilt_ % sets_] = false;
      ++rebuilt_;
    }
  }
  const bool tell = failed || last || (f + 1) % group_ == 0;
  *pending = !tell;
  if (tell) changed_.notify_all();
  return !failed;
}

bool DecodingWindow::Claim(int64_t frame, bool* pending) {
  std::unique_lock<std::mutex> lock(m_);
  // With 8 slots and nothing released, frames 0 to 7 may enter; frame 8 waits for the release of
  // frame 0.
  Await(lock, pending, [&] { return stopping_ || frame < released_ + Slots(); });
  if (stopping_) return false;
  Slot& s = At(frame);
  s.index = frame;
  s.done = false;
  return true;
}

void DecodingWindow::Finish(int64_t frame, bool tell) {
  {
    std::lock_guard<std::mutex> lock(m_);
    At(frame).done = true;
  }
  if (tell) changed_.notify_all();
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
    const int n = Length(f);
    int rc = 1;
    try {
      if (placed) rc = w.coder.DecodeFrame(w.in, n, RaFrame(f));
    } catch (const std::bad_alloc&) {
      rc = kParseMemory;
    }
    NoteResult(out, rc, w.coder);
    // The stream's last frame ends the last unit where its size says.
    if (out.failure == CodecFailure::kNone && f == stream_.frames - 1 && bounded && w.in.Tell() != segment.end)
      out.failure = CodecFailure::kInvalidStream;
    if (out.failure == CodecFailure::kNone) {
      Pack(out, w.ptrs, n, [&](int c) {
        return stream_.floating ? reinterpret_cast<const int32_t*>(w.coder.FloatData(c)) : w.coder.ChannelData(c);
      });
      // The frame itself is good and still goes out; the flag lets the owner fail at the next
      // unit's first frame.
      if (f == last && bounded) out.segmentEndsWrong = w.in.Tell() != segment.end;
    }
    const bool failed = out.failure != CodecFailure::kNone;
    // Failed frames are finished too, or Wait would not return. The segment's later frames are
    // then not decoded, so the owner must not wait for them.
    Finish(f);
    if (failed) return;
  }
}

const DecodedFrame& DecodingWindow::Wait(int64_t frame) {
  std::unique_lock<std::mutex> lock(m_);
  Slot& s = At(frame);
  // The index is checked as well, since the slot may still hold an older frame that is done. The
  // returned reference is good until Release.
  changed_.wait(lock, [&] { return s.index == frame && s.done; });
  return s.frame;
}

void DecodingWindow::Release(int64_t frame) {
  {
    std::lock_guard<std::mutex> lock(m_);
    // Frees this frame and those before it, hence the release in frame order; released_ does not
    // move back.
    if (frame + 1 > released_) released_ = frame + 1;
  }
  changed_.notify_all();
}

void DecodingWindow::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_);
    // Set under the lock, so that a thread between testing its condition and sleeping cannot miss
    // the wake-up. Waits on changed_ and the gate are ended before the pool is stopped, so that
    // its tasks can return.
    stopping_ = true;
  }
  changed_.notify_all();
  gate_.Stop();
  pool_.Stop();
}
