#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "als/codec_failure.h"
#include "als/share_gate.h"
#include "als/worker_pool.h"
#include "float/float_section.h"
#include "frame/frame_config.h"

#include "frame/frame_decoder.h"

// One piece of a stream that decodes on its own: a random-access unit whose
// bytes its size delimits, or, when the stream states no sizes, the whole
// stream.
struct StreamSegment {
  int64_t firstFrame = 0;
  int64_t frames = 0;
  int64_t start = 0;  // stream position of its first frame (after any unit size)
  int64_t end = -1;   // position its frames must end at, or -1 when not known
};

// The frames of a stream and how they go out: their lengths, where the
// random-access frames are, and the PCM layout they are packed into.
struct DecodedStream {
  int64_t frames = 0;
  int frameLength = 0;
  int lastLength = 0;
  int raDistance = 0;              // frames, 0 without random access
  uint32_t channels = 0;
  int bytesPerSample = 2;
  int msbFirst = 0;                // byte order of the packed samples
  bool floating = false;
  std::vector<uint32_t> position;  // coded channel c goes to file channel position[c]
};

// A decoded frame in the window.
struct DecodedFrame {
  std::vector<uint8_t> pcm;  // its PCM bytes in file order
  CodecFailure failure = CodecFailure::kNone;  // the frame could not be decoded
  FloatStatus floatStatus;   // after a kFloatSection failure
  bool segmentEndsWrong = false;  // the segment's last frame: the segment did not end where it must
};

// The decoder's frames in flight: segments decoded by a pool of workers,
// each with a FrameDecoder and a handle of the stream file of its own; the
// decoded frames land in a ring (frame f in slot f % Slots()), which the
// thread that owns the window empties in frame order. A worker that gets
// ahead of the ring waits, so at most Slots() frames are held at once.
//
// Staged: the one segment (a stream without units apart) is decoded by
// workers sharing one FrameDecoder, one parsing frames ahead while the others
// rebuild the frames before, each its share of the channels
// (FrameDecoder::ParseFrame, RebuildShare); the last to finish its share of
// a frame packs it.
class DecodingWindow {
 public:
  DecodingWindow();
  ~DecodingWindow();
  DecodingWindow(const DecodingWindow&) = delete;
  DecodingWindow& operator=(const DecodingWindow&) = delete;

  // Workers for the stream in the file at `path`: up to `threads`, `slots`
  // frames in flight; `stagedGroup` above 0: the stages of one decoder
  // instead (for segments whose end is not known), a parsing worker and up to
  // `threads` - 1 rebuilding ones, handing frames over in groups of that
  // many, with `stagedSets` sets (FrameDecoder::CanStage must allow them).
  // False when memory, the file or no thread can be had.
  bool Start(const FrameConfig& cfg, const DecodedStream& stream, const std::string& path, int threads, int slots,
             int stagedGroup = 0, int stagedSets = 0);
  int Slots() const { return static_cast<int>(slots_.size()); }

  // Hands a segment to the workers; false when it cannot be queued.
  bool Submit(const StreamSegment& segment);
  // Waits until `frame` is decoded (or has failed) and returns it.
  const DecodedFrame& Wait(int64_t frame);
  // The frame has been written: its slot is free again.
  void Release(int64_t frame);

  // Ends the workers.
  void Stop();

 private:
  struct Slot {
    DecodedFrame frame;
    int64_t index = -1;
    bool done = false;
  };
  struct Worker;

  Slot& At(int64_t frame) { return slots_[static_cast<size_t>(frame % static_cast<int64_t>(slots_.size()))]; }
  void Decode(const StreamSegment& segment, int worker);
  // The staged segment's workers: the parser and rebuilding worker `share`.
  void Parse(const StreamSegment& segment);
  void Rebuild(const StreamSegment& segment, int share);
  // The last share of frame f is done (or its parse failed with rc): packs
  // the frame into its slot (through the share's pointers). False when the
  // window stops or the frame failed.
  bool Post(int64_t f, int rc, int share, bool last, bool* pending);
  // Frame f's samples length, and whether it is a random-access frame.
  int Length(int64_t f) const { return f == stream_.frames - 1 ? stream_.lastLength : stream_.frameLength; }
  bool RaFrame(int64_t f) const { return stream_.raDistance > 0 && f % stream_.raDistance == 0; }
  // The frame's failure after the decoder returned rc.
  static void NoteResult(DecodedFrame& out, int rc, const FrameDecoder& coder);
  // Packs coded channel c's samples (data(c)) into the frame's PCM bytes.
  template <typename Data>
  void Pack(DecodedFrame& out, std::vector<const int32_t*>& ptrs, int n, Data data);
  // Waits until `frame` may take its slot; false when the window stops. With
  // the lock held: `pending` (if given) says that the caller has news it has
  // not told yet, which it tells before waiting.
  bool Claim(int64_t frame, bool* pending = nullptr);
  // The frame is decoded; waiting threads are told when `tell`, else later.
  void Finish(int64_t frame, bool tell = true);
  // Waits (the lock held) until pred() holds, telling the news first.
  template <typename Pred>
  void Await(std::unique_lock<std::mutex>& lock, bool* pending, Pred pred);

  DecodedStream stream_;
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<Worker>> workers_;
  int64_t released_ = 0;  // frames before this one have left the window
  bool stopping_ = false;
  // Staged: frames parsed (the parse of frame f leaves its result at
  // f % kStagedSets, and the count of its shares not done yet), and the
  // frames before rebuilt_ rebuilt and packed (their sets free for the parser
  // again; posted_ marks those after it packed already).
  bool staged_ = false;
  int group_ = 1;
  int sets_ = 0;
  int shares_ = 0;
  int64_t parsed_ = 0;
  int64_t rebuilt_ = 0;
  int parseResult_[FrameDecoder::kMaxStagedSets] = {};
  std::atomic<int> sharesLeft_[FrameDecoder::kMaxStagedSets] = {};
  bool posted_[FrameDecoder::kMaxStagedSets] = {};
  // A rebuilding worker waited for a frame to be parsed since the parser
  // last looked.
  bool starved_ = false;
  ShareGate gate_;
  std::vector<std::vector<const int32_t*>> packPtrs_;  // per share
  std::mutex m_;
  std::condition_variable changed_;
  WorkerPool pool_;
};
