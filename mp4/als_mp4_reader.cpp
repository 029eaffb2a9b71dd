// The reader's open (the top-level walk and the track's tables) and its
// sample access. The 'oafi' record is resolved in oafi_items.cpp.
#include "mp4/als_mp4_reader.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "mp4/box_lookup.h"
#include "mp4/box_types.h"
#include "mp4/media_handler_boxes.h"
#include "mp4/mp4_errors.h"
#include "mp4/mp4a_sample_entry.h"
#include "mp4/sample_description_box.h"
#include "mp4/sample_entry.h"
#include "mp4/sample_size_boxes.h"
#include "mp4/sample_table_boxes.h"
#include "mp4/track_errors.h"
#include "mp4/track_reader_factory.h"

namespace {

// The highest position seek() can be given; offsets in the file are unsigned 64-bit and may exceed
// it.
constexpr uint64_t kMaxPosition = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// Length of the stream (any kind of stream), its position kept; -1 when it
// cannot be told.
int64_t StreamLength(ByteStream& s) {
  const int64_t at = s.tell();
  if (at < 0 || !s.seek(0, kSeekEnd)) return -1;
  const int64_t length = s.tell();
  // Failing to get back counts as failure too, since open() goes on parsing from this position.
  return s.seek(at, kSeekStart) ? length : -1;
}

}  // namespace

AlsMp4Reader::~AlsMp4Reader() = default;

// Returns the reader to its closed state and gives the tables' memory back. The stream is only
// forgotten, not closed; it stays the caller's.
void AlsMp4Reader::clear() {
  stream_ = nullptr;
  config_.clear();
  config_.shrink_to_fit();
  chunks_.clear();
  chunks_.shrink_to_fit();
  samples_.clear();
  samples_.shrink_to_fit();
  maxSampleSize_ = 0;
  headerItem_ = trailerItem_ = auxItem_ = Mp4Item();
  fileType_ = 0;
  mimeType_.clear();
}

bool AlsMp4Reader::open(ByteStream* stream) {
  if (isOpen()) return fail(kTrackAlreadyOpen);
  clear();
  // Stands for a file without an 'oafi' record; after clear() alone the value is 0.
  fileType_ = 0xFF;
  if (!stream) return fail(kTrackNotOpen);
  const int64_t fileLength = StreamLength(*stream);
  if (fileLength < 0) return fail(kMp4TellFailed);

  TrackReaderFactory factory;
  std::unique_ptr<Mp4Box> moov, meta;
  bool ok = true;
  for (;;) {
    uint32_t type = 0;
    uint64_t length = 0;
    // A header that cannot be read ends the walk without being an error in itself; the check for
    // 'moov' after the loop decides whether enough was found.
    if (!factory.peekBoxHeader(*stream, type, length)) break;
    if (type == box::kMoov) {
      // The test for an earlier 'moov' comes first, so a second one is refused without being
      // parsed or replacing the first.
      if (moov || !(moov = factory.parseBox(*stream, nullptr))) {
        ok = fail(kTrackNoMoov);
        break;
      }
    } else if (type == box::kMeta) {
      if (meta) {
        ok = fail(kTrackSecondMeta);
        break;
      }
      std::unique_ptr<Mp4Box> m = factory.parseBox(*stream, nullptr);
      if (!m) {
        ok = fail(kTrackSecondMeta);
        break;
      }
      const Mp4HandlerBox* hdlr = FirstBox<Mp4HandlerBox>(*m, box::kHdlr);
      // A 'meta' box with another handler is dropped and the walk goes on. Once an 'oafi' one is
      // kept, any further top-level 'meta' fails the open.
      if (hdlr && hdlr->handler_type == handler::kOafi) meta = std::move(m);
    } else if (!factory.skipBox(*stream)) {
      ok = fail(factory.lastError);
      break;
    }
  }
  if (ok && !moov) ok = fail(kTrackNoMoov);
  stream_ = stream;
  if (ok) ok = readTrack(*moov, meta.get(), fileLength);
  if (!ok) {
    // Members may be partly filled by now, so everything is cleared; the code is carried across so
    // that the caller still finds the reason.
    const int32_t code = lastError;
    clear();
    lastError = code;
  }
  return ok;
}

// Works in stages: pick the configuration, find the tables, expand them into plain lists, check
// the totals against the file length, and only then fill chunks_ and samples_. On failure it
// leaves the cleanup to open().
bool AlsMp4Reader::readTrack(Mp4Box& moov, Mp4Box* meta, int64_t fileLength) {
  auto* stsd = FirstBox<Mp4SampleDescriptionBox>(moov, box::kStsd);
  if (!stsd) return fail(kTrackNoStsd);
  bool found = false;
  // The first entry with both the audio object type and the audio stream type wins; later ones are
  // not looked at.
  for (Mp4Box* e = stsd->entries.nextAfter(nullptr); e && !found; e = stsd->entries.nextAfter(e)) {
    const auto* mp4a = dynamic_cast<const Mp4aSampleEntry*>(e);
    if (!mp4a) continue;
    const DecoderConfigDescriptor& dc = mp4a->esds.esDescriptor.decConfigDescr;
    if (dc.objectTypeIndication != descriptor::kObjectTypeAudio || dc.streamType != descriptor::kStreamTypeAudio)
      continue;
    try {
      // Copied because the box tree is freed when open() returns.
      config_ = dc.decSpecificInfo.data;
    } catch (const std::bad_alloc&) {
      return fail(kMp4NoMemory);
    }
    found = true;
  }
  if (!found) return fail(kTrackNoAlsEntry);

  auto* stco = FirstBox<Mp4ChunkOffsetBox>(moov, box::kStco);
  // The 64-bit table is consulted only when there is no 'stco'; the compact size table below gives
  // way to 'stsz' in the same way.
  auto* co64 = stco ? nullptr : FirstBox<Mp4ChunkLargeOffsetBox>(moov, box::kCo64);
  if (!stco && !co64) return fail(kTrackNoChunkOffsets);
  auto* stsc = FirstBox<Mp4SampleToChunkBox>(moov, box::kStsc);
  if (!stsc) return fail(kTrackNoStsc);
  auto* stts = FirstBox<Mp4TimeToSampleBox>(moov, box::kStts);
  if (!stts) return fail(kTrackNoStts);
  auto* stsz = FirstBox<Mp4SampleSizeBox>(moov, box::kStsz);
  auto* stz2 = stsz ? nullptr : FirstBox<Mp4CompactSampleSizeBox>(moov, box::kStz2);
  if (!stsz && !stz2) return fail(kTrackNoSampleSizes);
  if (meta && !readOafi(*meta)) return false;

  std::vector<uint64_t> offsets;
  if (!(stco ? stco->expandOffsets(offsets) : co64->expandOffsets(offsets))) return fail(kMp4NoMemory);
  // Entries for chunks the offset table does not have cannot change the
  // samples of those it has; dropping them bounds the expansion by the file.
  const bool hadEntries = !stsc->entries.empty();
  const uint64_t chunkCount = offsets.size();
  stsc->entries.erase(std::remove_if(stsc->entries.begin(), stsc->entries.end(),
                                     [&](const Mp4SampleToChunkEntry& e) { return e.first_chunk > chunkCount; }),
                      stsc->entries.end());
  std::vector<uint32_t> perChunk;
  if (!stsc->expandSamplesPerChunk(perChunk, chunkCount)) return fail(stsc->lastError);
  // If the box had entries but all of them pointed past the last chunk, the chunks count as
  // holding no samples instead of failing as empty. With 2 chunks and one entry starting at chunk
  // 5, the list becomes 0, 0.
  if (hadEntries && perChunk.empty() && chunkCount > 0) perChunk.assign(chunkCount, 0);
  if (offsets.empty() || perChunk.empty()) return fail(kTrackEmptyChunks);

  // Samples: every chunk beyond the expanded list takes the last value. A
  // sample of an ALS track is a random-access unit of at least one byte, so
  // a file cannot hold more samples than it has bytes.
  uint64_t total = 0;
  // With 5 chunks and an expanded list of 3, 2 the counts are 3, 2, 2, 2, 2, so the total is 11.
  for (uint64_t k = 0; k < chunkCount; ++k) total += perChunk[std::min<uint64_t>(k, perChunk.size() - 1)];
  if ((total >> 32) || total > static_cast<uint64_t>(fileLength))
    return fail(kTrackBadSampleCount);

  std::vector<uint32_t> sizes, durations;
  // Both tables must describe exactly the number of samples the chunks hold, since the loop at the
  // end indexes them side by side.
  if (!(stsz ? stsz->expandSizes(sizes, total) : stz2->expandSizes(sizes, total)) ||
      !stts->expandDurations(durations, total) || sizes.size() != total || durations.size() != total)
    return fail(kTrackBadSampleCount);
  // Nor can its samples, which do not overlap, hold more bytes than it has.
  uint64_t bytes = 0;
  // Fewer than 2^32 sizes of 32 bits each cannot overflow this sum.
  for (const uint32_t size : sizes) bytes += size;
  if (bytes > static_cast<uint64_t>(fileLength)) return fail(kTrackBadSampleCount);

  try {
    // Reserving everything here means the push_back calls below never reallocate, which is why
    // they need no handler of their own.
    chunks_.reserve(chunkCount);
    samples_.reserve(total);
  } catch (const std::bad_alloc&) {
    return fail(kMp4NoMemory);
  }
  size_t next = 0;
  for (uint64_t k = 0; k < chunkCount; ++k) {
    const uint32_t n = perChunk[std::min<uint64_t>(k, perChunk.size() - 1)];
    // Keeps the index of the chunk's first sample and the count, from which chunkInfo() later cuts
    // its slice of samples_.
    chunks_.push_back({offsets[k], next, n});
    uint64_t at = offsets[k];
    for (uint32_t i = 0; i < n; ++i, ++next) {
      samples_.push_back({at, durations[next], sizes[next]});
      // Samples lie back to back within a chunk: at offset 1000 with sizes 300 and 200 they start
      // at 1000 and 1300.
      at += sizes[next];
      maxSampleSize_ = std::max(maxSampleSize_, sizes[next]);
    }
  }
  return true;
}

size_t AlsMp4Reader::readSamplePart(size_t index, uint64_t from, uint8_t* buffer, size_t count) {
  if (!isOpen()) return fail(kTrackNotOpen);
  if (index >= samples_.size()) return fail(kTrackBadSampleIndex);
  const SampleLocation& s = samples_[index];
  // Compared by subtraction so that a huge count cannot wrap the sum. For a sample of 100 bytes,
  // from 90 allows a count of up to 10.
  if (from > s.size || count > s.size - from) return fail(kTrackBufferTooSmall);
  if (s.offset > kMaxPosition - from) return fail(kMp4SeekFailed);
  // Seeks on each call, so pieces may be asked for in any order and other reads of the stream in
  // between do no harm.
  if (!stream_->seek(static_cast<int64_t>(s.offset + from), kSeekStart)) return fail(kMp4SeekFailed);
  // A partial read counts as failure, though the buffer may already be partly overwritten.
  if (stream_->read(buffer, count) != count) return fail(kMp4ShortRead);
  return count;
}

uint32_t AlsMp4Reader::readSample(size_t index, uint8_t* buffer, size_t capacity) {
  if (!isOpen()) return fail(kTrackNotOpen);
  if (index >= samples_.size()) return fail(kTrackBadSampleIndex);
  const uint32_t size = samples_[index].size;
  // Only whole samples are delivered; a buffer of maxSampleSize() bytes is enough for any index.
  if (capacity < size) return fail(kTrackBufferTooSmall);
  return readSamplePart(index, 0, buffer, size) == size ? size : 0;
}

size_t AlsMp4Reader::chunkCount() const { return chunks_.size(); }

// Being const, it reports a bad index or lack of memory by false alone and records no error code.
// In the second case out.offset is already overwritten.
bool AlsMp4Reader::chunkInfo(size_t index, ChunkRecord& out) const {
  if (index >= chunks_.size()) return false;
  const Chunk& c = chunks_[index];
  try {
    out.offset = c.offset;
    out.samples.assign(samples_.begin() + static_cast<std::ptrdiff_t>(c.firstSample),
                       samples_.begin() + static_cast<std::ptrdiff_t>(c.firstSample + c.sampleCount));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

size_t AlsMp4Reader::sampleCount() const { return samples_.size(); }

// On a bad index out is left untouched.
bool AlsMp4Reader::sampleInfo(size_t index, SampleLocation& out) const {
  if (index >= samples_.size()) return false;
  out = samples_[index];
  return true;
}

uint32_t AlsMp4Reader::maxSampleSize() const { return maxSampleSize_; }

// The reference is to the reader's own buffer, which close() empties.
const std::vector<uint8_t>& AlsMp4Reader::config() const { return config_; }

Mp4Item AlsMp4Reader::headerItem() const { return headerItem_; }

Mp4Item AlsMp4Reader::trailerItem() const { return trailerItem_; }

Mp4Item AlsMp4Reader::auxItem() const { return auxItem_; }

void AlsMp4Reader::fileInfo(uint8_t& fileType, std::string& mimeType) const {
  fileType = fileType_;
  mimeType = mimeType_;
}

// A second close fails, as the first has already forgotten the stream.
bool AlsMp4Reader::close() {
  if (!isOpen()) return fail(kTrackNotOpen);
  clear();
  return true;
}
