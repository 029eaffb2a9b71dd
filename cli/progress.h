#pragma once
#include <cstdint>
#include <cstdio>

// Percentage display of a verbose encoding or decoding run. The caller has
// already printed the initial "  0%"; each update overwrites the last four
// characters with "\b\b\b\b%3d%%" and flushes.
class ProgressDisplay {
 public:
  ProgressDisplay(int64_t frames, std::FILE* out);

  // Called after frame `done` (counting from 1) is finished.
  void FrameDone(int64_t done);

  // Shows 100% if it has not been shown yet (a run without frames).
  void Complete();

 private:
  void Show(int percent);

  int64_t frames_;
  int step_;
  int last_ = 0;
  std::FILE* out_;
};

// Percentage step of the display for a run of `frames` frames: 10 below 1000
// frames, 5 below 2000, 2 below 5000, else 1.
int ProgressStep(int64_t frames);
