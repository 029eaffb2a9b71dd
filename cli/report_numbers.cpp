/*
 * Computes the sizes, rates and times of a run's report, guarding each division against a zero
 * divisor.
 */
#include "cli/report_numbers.h"

#include <chrono>
#include <cstdio>
#include <ctime>

double PlayingTime(const AudioFormat& format) {
  if (format.sampleRate <= 0) return 0.0;
  return static_cast<double>(format.samples) / format.sampleRate;
}

CompressionNumbers ComputeCompressionNumbers(const AudioFormat& format, int64_t pcmSize, int64_t alsSize) {
  CompressionNumbers n;
  n.bitRate = static_cast<double>(format.channels) * format.sampleRate * format.resolution;
  n.playingTime = PlayingTime(format);
  if (alsSize > 0) n.ratio = static_cast<double>(pcmSize) / static_cast<double>(alsSize);
  // An empty PCM size gives a ratio of 0, which must not be divided by. A ratio of 2 at 16 bits
  // gives 50 percent and 8 bits per sample.
  if (n.ratio > 0) {
    n.percent = 100.0 / n.ratio;
    n.averageBps = format.resolution / n.ratio;
    n.averageKbit = n.bitRate / (n.ratio * 1000.0);
  }
  return n;
}

int64_t ClockMilliseconds() {
  return static_cast<int64_t>(std::clock()) * 1000 / static_cast<int64_t>(CLOCKS_PER_SEC);
}

int64_t RunClockMilliseconds(int jobs) {
  // std::clock measures processor time, which adds up over threads, so several jobs need elapsed
  // time instead. The two clocks have unrelated origins: subtract only readings taken with the
  // same choice.
  if (jobs <= 1) return ClockMilliseconds();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string ProcessingTimeLine(int64_t elapsedMs, double playingTime) {
  const double elapsed = static_cast<double>(elapsedMs) * 0.001;
  char line[128];
  if (elapsedMs <= 0) {
    std::snprintf(line, sizeof line, "\nProcessing took %.2f sec (-- x real-time)\n", elapsed);
  } else {
    std::snprintf(line, sizeof line, "\nProcessing took %.2f sec (%.1f x real-time)\n", elapsed,
                  playingTime / elapsed);
  }
  return line;
}
