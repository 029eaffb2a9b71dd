/*
 * Turns the list of written samples into the contents of the sample tables and the bit rates. Each
 * function is a separate pass over the same list in file order and keeps no state.
 * SampleToChunkRuns and ChunkOffsets must start chunks by the same test, or the two tables would
 * disagree on the number of chunks.
 */
#include "mp4/track_tables.h"

#include <algorithm>

#include "mp4/track_errors.h"

std::vector<Mp4TimeToSampleEntry> TimeToSampleRuns(const std::vector<SampleRecord>& samples) {
  std::vector<Mp4TimeToSampleEntry> runs;
  for (const SampleRecord& r : samples) {
    // Durations 4 4 2 give (2, 4) and (1, 2). A run whose count is full is followed by a new one,
    // so the count cannot wrap.
    if (!runs.empty() && runs.back().sample_delta == r.duration && runs.back().sample_count < 0xFFFFFFFFu)
      ++runs.back().sample_count;
    else
      runs.push_back({1, r.duration});
  }
  return runs;
}

void SampleSizeTable(const std::vector<SampleRecord>& samples, uint32_t& sampleSize, std::vector<uint32_t>& table) {
  table.clear();
  // For an empty list all_of never calls the lambda, so front is not touched.
  const bool same = std::all_of(samples.begin(), samples.end(),
                                [&](const SampleRecord& r) { return r.size == samples.front().size; });
  if (!samples.empty() && same) {
    sampleSize = samples.front().size;
    return;
  }
  sampleSize = 0;
  table.reserve(samples.size());
  for (const SampleRecord& r : samples) table.push_back(r.size);
}

std::vector<Mp4SampleToChunkEntry> SampleToChunkRuns(const std::vector<SampleRecord>& samples) {
  // Samples per chunk, in chunk order.
  std::vector<uint32_t> perChunk;
  for (size_t i = 0; i < samples.size(); ++i) {
    // The first sample opens a chunk even when it is not a sync sample, so back always has an
    // element.
    if (i == 0 || samples[i].sync)
      perChunk.push_back(1);
    else
      ++perChunk.back();
  }
  std::vector<Mp4SampleToChunkEntry> runs;
  for (size_t k = 0; k < perChunk.size(); ++k) {
    // Chunks of 3, 3 and 2 samples give (1, 3, 1) and (3, 2, 1): the second chunk adds no entry.
    if (runs.empty() || runs.back().samples_per_chunk != perChunk[k])
      runs.push_back({static_cast<uint32_t>(k + 1), perChunk[k], 1});
  }
  return runs;
}

bool ChunkOffsets(const std::vector<SampleRecord>& samples, uint64_t first, bool below4G, std::vector<uint64_t>& out) {
  out.clear();
  uint64_t at = first;
  for (size_t i = 0; i < samples.size(); ++i) {
    // Tests where each sample starts, not where it ends, so the last one may run past 2^32. On
    // false, out holds the offsets found so far.
    if (below4G && (at >> 32)) return false;
    if (i == 0 || samples[i].sync) out.push_back(at);
    at += samples[i].size;
  }
  return true;
}

int32_t TrackBitrates(const std::vector<SampleRecord>& samples, uint32_t frequency, uint32_t& maxBitrate,
                      uint32_t& avgBitrate) {
  if (samples.empty()) return kTrackNoSamples;
  // size x frequency x 8 can pass 64 bits; the quotient is exact here.
  unsigned __int128 largest = 0, sum = 0;
  for (const SampleRecord& r : samples) {
    if (r.duration == 0) return kTrackZeroDuration;
    // The cast comes first so that the whole product is 128 bits wide. 1000 bytes at 48000 Hz over
    // 4096 samples give 384000000 / 4096 = 93750.
    const unsigned __int128 rate = static_cast<unsigned __int128>(r.size) * frequency * 8 / r.duration;
    largest = std::max(largest, rate);
    sum += rate;
  }
  if (largest == 0 || (largest >> 32)) return kTrackBadMaxBitrate;
  // Every sample counts the same here, whatever its duration. The outputs are set only after the
  // checks have passed.
  const unsigned __int128 mean = sum / samples.size();
  if (mean >> 32) return kTrackBadAvgBitrate;
  maxBitrate = static_cast<uint32_t>(largest);
  avgBitrate = static_cast<uint32_t>(mean);
  return 0;
}

uint32_t LargestSample(const std::vector<SampleRecord>& samples) {
  uint32_t largest = 0;
  for (const SampleRecord& r : samples) largest = std::max(largest, r.size);
  return largest;
}
