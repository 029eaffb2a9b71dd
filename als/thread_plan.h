#pragma once
#include <cstdint>

// The shape of a frame loop on worker threads: how many workers, and how
// many frames may be in flight between the stage that reads them and the
// stage that writes them in order. The frames in flight hold the loop's
// memory, so their count is bounded: a few per worker, never more than a
// fixed budget of bytes allows, never the whole file.
struct ThreadPlan {
  int threads = 0;  // workers
  int slots = 0;    // frames in flight
};

// Bytes the frames in flight may hold together (at least two frames are
// always allowed).
constexpr int64_t kWindowBytes = int64_t(32) << 20;
// Frames in flight per worker at least.
constexpr int kSlotsPerThread = 3;

// How the pieces of work follow each other.
enum class TaskOrder {
  kAny,       // independent: two pieces per worker in flight
  kOneAhead,  // long pieces (random-access units): one per worker and the next
};

// `threads` asked for; `tasks` pieces of work that can run at once (groups
// of frames, or the random-access units coded apart), each of
// `framesPerTask` frames; `frameBytes` the memory of one frame in flight.
// The plan has at least one worker; a caller runs on its own thread when
// that is better.
ThreadPlan PlanThreads(int threads, int64_t tasks, int framesPerTask, TaskOrder order, int64_t frameBytes);
