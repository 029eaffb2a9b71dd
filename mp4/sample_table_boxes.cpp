/*
 * Reads, writes, sizes and expands the time, chunk and offset tables of a track. The base's
 * readEntries and writeEntries handle the header, the entry count and failures, so the lambdas
 * here only lay out one record. For each box the record width given to readEntries, the fields
 * both lambdas touch and the width given to sizeEntries must agree. The expand methods work from
 * the entries in memory and need no stream.
 */
#include "mp4/sample_table_boxes.h"

#include <algorithm>

#include "io/byte_order.h"
#include "mp4/box_types.h"

namespace {

template <typename From>
bool Widen(const std::vector<From>& values, std::vector<uint64_t>& out, int32_t& error) {
  // A free function has no box to call fail on, so the caller's lastError is passed in and set
  // here.
  try {
    out.assign(values.begin(), values.end());
  } catch (const std::bad_alloc&) {
    error = kMp4NoMemory;
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- stts, ctts

Mp4TimeToSampleBox::Mp4TimeToSampleBox(uint32_t t) : Mp4TableBox(t) {}

bool Mp4TimeToSampleBox::read(ByteStream& s) {
  // Decoding starts only after all records are in memory, so p has 8 readable bytes.
  return readEntries(s, 8, entries, [](const uint8_t* p) {
    return Mp4TimeToSampleEntry{LoadU32BE(p), LoadU32BE(p + 4)};
  });
}

bool Mp4TimeToSampleBox::write(ByteStream& s) {
  return writeEntries(s, entries, [](ByteStream& o, const Mp4TimeToSampleEntry& e) {
    return Mp4WriteU32(o, e.sample_count) && Mp4WriteU32(o, e.sample_delta);
  });
}

// Three entries give a content of 4 + 3 x 8 = 28 bytes, the 4 being the count.
int64_t Mp4TimeToSampleBox::updateSize() { return sizeEntries(entries.size(), 8); }

bool Mp4TimeToSampleBox::expandDurations(std::vector<uint32_t>& out, uint64_t limit) {
  out.clear();
  uint64_t total = 0;
  // The total is checked before any memory is taken, because one 8-byte entry can claim nearly
  // 2^32 samples. Entries (3, 10) and (2, 20) give 10 10 10 20 20 with limit 5, and fail at the
  // second entry with limit 4.
  for (const Mp4TimeToSampleEntry& e : entries) {
    total += e.sample_count;  // at most 2^32 entries of 2^32: no overflow
    if (total > limit) return fail(kMp4LengthOverflow);
  }
  try {
    out.reserve(total);
    for (const Mp4TimeToSampleEntry& e : entries) out.insert(out.end(), e.sample_count, e.sample_delta);
  } catch (const std::bad_alloc&) {
    return fail(kMp4NoMemory);
  }
  return true;
}

// ---------------------------------------------------------------- stsc

Mp4SampleToChunkBox::Mp4SampleToChunkBox() : Mp4TableBox(box::kStsc) {}

bool Mp4SampleToChunkBox::read(ByteStream& s) {
  return readEntries(s, 12, entries, [](const uint8_t* p) {
    return Mp4SampleToChunkEntry{LoadU32BE(p), LoadU32BE(p + 4), LoadU32BE(p + 8)};
  });
}

bool Mp4SampleToChunkBox::write(ByteStream& s) {
  return writeEntries(s, entries, [](ByteStream& o, const Mp4SampleToChunkEntry& e) {
    return Mp4WriteU32(o, e.first_chunk) && Mp4WriteU32(o, e.samples_per_chunk) &&
           Mp4WriteU32(o, e.sample_description_index);
  });
}

int64_t Mp4SampleToChunkBox::updateSize() { return sizeEntries(entries.size(), 12); }

bool Mp4SampleToChunkBox::expandSamplesPerChunk(std::vector<uint32_t>& out, uint64_t limit) {
  out.clear();
  if (entries.empty()) return true;
  const uint64_t chunks = entries.back().first_chunk;
  if (chunks > limit) return fail(kMp4LengthOverflow);
  try {
    out.assign(chunks, 0);
  } catch (const std::bad_alloc&) {
    return fail(kMp4NoMemory);
  }
  // Entry i covers its first chunk up to the next entry's first chunk; the
  // last entry covers its first chunk only. Chunks count from 1. A chunk is
  // filled once, by the first entry that covers it, so first_chunk values
  // that do not increase (a damaged table) cost no more than valid ones.
  uint64_t next = 1;  // first chunk not filled yet
  for (size_t i = 0; i < entries.size(); ++i) {
    // Entries starting at chunks 1 and 3 with 4 and 2 samples give 4 4 2. Widening before the + 1
    // keeps a first_chunk of 0xFFFFFFFF from wrapping to 0.
    const uint64_t to = i + 1 < entries.size() ? entries[i + 1].first_chunk : uint64_t(entries[i].first_chunk) + 1;
    const uint64_t stop = std::min(to, chunks + 1);
    // next is at least 1, so k - 1 cannot wrap even for a first_chunk of 0, and stop keeps it
    // inside out.
    uint64_t k = std::max<uint64_t>(next, entries[i].first_chunk);
    // Skipping must leave next alone: moving it back to a smaller stop would fill chunks twice.
    if (k >= stop) continue;
    for (; k < stop; ++k) out[k - 1] = entries[i].samples_per_chunk;
    next = stop;
  }
  return true;
}

// ---------------------------------------------------------------- stco

Mp4ChunkOffsetBox::Mp4ChunkOffsetBox() : Mp4TableBox(box::kStco) {}

bool Mp4ChunkOffsetBox::read(ByteStream& s) {
  return readEntries(s, 4, chunk_offset, [](const uint8_t* p) { return LoadU32BE(p); });
}

bool Mp4ChunkOffsetBox::write(ByteStream& s) {
  return writeEntries(s, chunk_offset, [](ByteStream& o, uint32_t v) { return Mp4WriteU32(o, v); });
}

int64_t Mp4ChunkOffsetBox::updateSize() { return sizeEntries(chunk_offset.size(), 4); }

// Gives the same form as the 64-bit table, so a caller can treat both alike.
bool Mp4ChunkOffsetBox::expandOffsets(std::vector<uint64_t>& out) { return Widen(chunk_offset, out, lastError); }

// ---------------------------------------------------------------- co64

Mp4ChunkLargeOffsetBox::Mp4ChunkLargeOffsetBox() : Mp4TableBox(box::kCo64) {}

bool Mp4ChunkLargeOffsetBox::read(ByteStream& s) {
  return readEntries(s, 8, chunk_offset, [](const uint8_t* p) { return LoadU64BE(p); });
}

bool Mp4ChunkLargeOffsetBox::write(ByteStream& s) {
  return writeEntries(s, chunk_offset, [](ByteStream& o, uint64_t v) { return Mp4WriteU64(o, v); });
}

int64_t Mp4ChunkLargeOffsetBox::updateSize() { return sizeEntries(chunk_offset.size(), 8); }

// The values are 64 bits wide already, so this is a plain copy.
bool Mp4ChunkLargeOffsetBox::expandOffsets(std::vector<uint64_t>& out) { return Widen(chunk_offset, out, lastError); }
