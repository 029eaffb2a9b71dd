#pragma once
// The tables of a sample table box that give times and chunks: 'stts' and
// 'ctts' (one layout), 'stsc', 'stco' and 'co64'. Each also gives the
// expanded form the track reader works from; an expansion fails
// (kMp4LengthOverflow) rather than hold more than `limit` values, and
// kMp4NoMemory when memory runs out.
#include <vector>

#include "mp4/table_box.h"

struct Mp4TimeToSampleEntry {
  uint32_t sample_count;
  uint32_t sample_delta;  // sample_offset in 'ctts'
};

// 'stts' (decoding time to sample) and 'ctts' (composition offsets).
class Mp4TimeToSampleBox : public Mp4TableBox {
 public:
  explicit Mp4TimeToSampleBox(uint32_t type);
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  // One duration per sample: each entry repeated sample_count times.
  bool expandDurations(std::vector<uint32_t>& out, uint64_t limit);

  std::vector<Mp4TimeToSampleEntry> entries;
};

struct Mp4SampleToChunkEntry {
  uint32_t first_chunk;
  uint32_t samples_per_chunk;
  uint32_t sample_description_index;
};

class Mp4SampleToChunkBox : public Mp4TableBox {
 public:
  Mp4SampleToChunkBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  // One samples-per-chunk value per chunk, chunks 1 up to the last entry's
  // first_chunk; chunks before the first entry's first_chunk get 0. Chunks
  // after the last entry's first_chunk repeat its value (left to the reader).
  bool expandSamplesPerChunk(std::vector<uint32_t>& out, uint64_t limit);

  std::vector<Mp4SampleToChunkEntry> entries;
};

class Mp4ChunkOffsetBox : public Mp4TableBox {
 public:
  Mp4ChunkOffsetBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  // The offsets widened to 64 bits.
  bool expandOffsets(std::vector<uint64_t>& out);

  std::vector<uint32_t> chunk_offset;
};

class Mp4ChunkLargeOffsetBox : public Mp4TableBox {
 public:
  Mp4ChunkLargeOffsetBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  bool expandOffsets(std::vector<uint64_t>& out);

  std::vector<uint64_t> chunk_offset;
};
