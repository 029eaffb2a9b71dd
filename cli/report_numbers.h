#pragma once
#include <cstdint>
#include <string>

#include "io/audio_format.h"

// The numbers behind the compression statistics and the timing line, with
// the choices for sizes and times of zero made here and nowhere else.

// Playing time in seconds: samples / rate (0 for a rate of 0).
double PlayingTime(const AudioFormat& format);

struct CompressionNumbers {
  double bitRate = 0;      // bits per second of the PCM audio: channels x rate x resolution
  double playingTime = 0;  // seconds
  double ratio = 0;        // PCM size / ALS size; 0 when the ALS size is 0
  double percent = 0;      // 100 / ratio: compressed size in percent; 0 when the ratio is 0
  double averageBps = 0;   // resolution / ratio: coded bits per sample
  double averageKbit = 0;  // bit rate / (ratio x 1000)
};

CompressionNumbers ComputeCompressionNumbers(const AudioFormat& format, int64_t pcmSize, int64_t alsSize);

// Processor-clock reading in milliseconds.
int64_t ClockMilliseconds();
// The clock of a run's processing time in milliseconds: the processor clock
// for a run on one thread (jobs 1), else the elapsed time on a steady clock,
// since processor time adds up the threads' times.
int64_t RunClockMilliseconds(int jobs);

// The line "\nProcessing took %.2f sec (%.1f x real-time)\n" for a run that
// took elapsedMs of processor time and plays for playingTime seconds. With an
// elapsed time of 0 the factor reads "--".
std::string ProcessingTimeLine(int64_t elapsedMs, double playingTime);
