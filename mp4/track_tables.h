#pragma once
// The sample tables of the ALS track writer, derived from the samples it
// wrote: time to sample, sizes, chunks, chunk offsets and the bit rates of
// the decoder configuration. Every sync sample starts a chunk.
#include <cstdint>
#include <vector>

#include "mp4/sample_table_boxes.h"

struct SampleRecord {
  uint32_t duration = 0;  // samples per channel
  uint32_t size = 0;      // bytes
  bool sync = false;
};

// 'stts': every maximal run of equal durations as (run length, duration).
std::vector<Mp4TimeToSampleEntry> TimeToSampleRuns(const std::vector<SampleRecord>& samples);

// 'stsz': one size for all (table empty) when every sample has it, else 0
// and the table of every size.
void SampleSizeTable(const std::vector<SampleRecord>& samples, uint32_t& sampleSize, std::vector<uint32_t>& table);

// 'stsc': chunks (a new one at every sync sample) run-length coded as
// (first chunk counted from 1, samples per chunk, sample description 1).
std::vector<Mp4SampleToChunkEntry> SampleToChunkRuns(const std::vector<SampleRecord>& samples);

// One offset per chunk, the first sample at `first` and each sample right
// after the one before. With `below4G` false is returned when a sample
// starts at 2^32 or beyond.
bool ChunkOffsets(const std::vector<SampleRecord>& samples, uint64_t first, bool below4G, std::vector<uint64_t>& out);

// The bit rates of the decoder configuration: per sample
// size x frequency x 8 / duration (bits per second, rounded down), the
// largest as maxBitrate and the mean of them as avgBitrate. Returns 0, or
// kTrackZeroDuration, kTrackBadMaxBitrate (0 or 2^32 and more),
// kTrackBadAvgBitrate, kTrackNoSamples.
int32_t TrackBitrates(const std::vector<SampleRecord>& samples, uint32_t frequency, uint32_t& maxBitrate,
                      uint32_t& avgBitrate);

// The largest sample size (0 for none).
uint32_t LargestSample(const std::vector<SampleRecord>& samples);
