/*
 * Redraws a percentage in place, but only after it has advanced by a step chosen from the run's
 * length.
 */
#include "cli/progress.h"

int ProgressStep(int64_t frames) {
  if (frames < 1000) return 10;
  if (frames < 2000) return 5;
  if (frames < 5000) return 2;
  return 1;
}

ProgressDisplay::ProgressDisplay(int64_t frames, std::FILE* out)
    : frames_(frames), step_(ProgressStep(frames)), out_(out) {}

void ProgressDisplay::FrameDone(int64_t done) {
  if (frames_ <= 0) return;
  const int p = static_cast<int>(done * 100 / frames_);
  // With 300 frames the step is 10: frame 29 (9%) prints nothing, frame 30 prints 10%.
  if (p >= last_ + step_ || (p == 100 && last_ != 100)) Show(p);
}

void ProgressDisplay::Complete() {
  if (last_ != 100) Show(100);
}

void ProgressDisplay::Show(int percent) {
  std::fprintf(out_, "\b\b\b\b%3d%%", percent);
  std::fflush(out_);
  last_ = percent;
}
