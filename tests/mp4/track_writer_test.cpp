// The ALS track writer: the file it lays out, parsed back with the box
// library, and its failures.
#include <gtest/gtest.h>

#include <memory>

#include "box_bytes.h"
#include "memory_stream.h"
#include "mp4/als_box_factory.h"
#include "mp4/als_mp4_writer.h"
#include "mp4/box_file.h"
#include "mp4/box_lookup.h"
#include "mp4/box_types.h"
#include "mp4/container_box.h"
#include "mp4/item_location_box.h"
#include "mp4/media_handler_boxes.h"
#include "mp4/movie_header_boxes.h"
#include "mp4/mp4_errors.h"
#include "mp4/mp4a_sample_entry.h"
#include "mp4/oafi_data_box.h"
#include "mp4/sample_size_boxes.h"
#include "mp4/sample_table_boxes.h"
#include "mp4/track_errors.h"

namespace {

// Writes files with AlsMp4Writer, parses the result back with ParseBoxFile and AlsBoxFactory, and
// compares box fields and byte positions with values worked out by hand. WriteFile runs the whole
// sequence the writer expects: open, header data, samples, trailer data, aux data, finalize; the
// parsed boxes end up in Written. The size limit of mdat is tested on a stream that stores
// nothing, and the failure tests drive the writer directly to see which step reports which code.
// Some errors come from the call that causes them, others only from finalize.
const Bytes kConfig = {0xF8, 0x9E, 0x01, 0x77, 0x00, 0x00, 'A', 'L', 'S', 0};

// Size in bytes, duration in ticks of the 48000 Hz timescale that WriteFile opens with.
struct Sample {
  uint32_t size;
  uint32_t duration;
};

// Keeps the raw bytes beside the parsed boxes, so a test can check what a box says against what
// lies at that place.
struct Written {
  Bytes bytes;
  Mp4ChildList boxes;
  Mp4Box* top(uint32_t type) const {
    for (Mp4Box* b = boxes.nextAfter(nullptr); b; b = boxes.nextAfter(b))
      if (b->type == type) return b;
    return nullptr;
  }
  template <typename T>
  T* find(uint32_t in, uint32_t type) const {
    // The result is null both when the top-level box is absent and when it holds no such box, so a
    // test can also assert that a box is missing.
    Mp4Box* root = top(in);
    return root ? FirstBox<T>(*root, type) : nullptr;
  }
};

// Writes a file: header bytes, the samples (filled with their index), trailer and aux bytes.
void WriteFile(Written& w, const std::vector<Sample>& samples, uint32_t header = 0, uint32_t trailer = 0,
               uint32_t aux = 0, bool largeMode = false, bool forceOafi = false, uint8_t fileType = 1) {
  // The ASSERT macros need a function returning void, so the result leaves through w. A failed
  // assertion ends only this function; the calling test goes on with whatever w holds.
  MemoryStream out;
  AlsMp4Writer writer;
  ASSERT_TRUE(writer.open(&out, 48000, 2, 16, fileType, kConfig.data(), kConfig.size(), largeMode, forceOafi));
  // A region of length 0 is not written at all, which is how the tests leave it out.
  if (header) {
    ASSERT_TRUE(writer.writeHeaderData(Bytes(header, 'H').data(), header));
  }
  for (size_t i = 0; i < samples.size(); ++i) {
    const Bytes data(samples[i].size, static_cast<uint8_t>(i));
    ASSERT_TRUE(writer.writeSample(data.data(), samples[i].size, samples[i].duration, true));
  }
  if (trailer) {
    ASSERT_TRUE(writer.writeTrailerData(Bytes(trailer, 'T').data(), trailer));
  }
  if (aux) {
    ASSERT_TRUE(writer.writeAuxData(Bytes(aux, 'A').data(), aux));
  }
  ASSERT_TRUE(writer.finalize()) << writer.lastError;
  EXPECT_FALSE(writer.isOpen());
  w.bytes = out.bytes();
  // Parsing starts from a fresh stream over the finished bytes, so nothing is carried over from
  // the writer's state.
  MemoryStream in(w.bytes);
  AlsBoxFactory factory;
  int32_t error = 0;
  ASSERT_TRUE(ParseBoxFile(in, factory, w.boxes, error)) << error;
}

std::vector<uint32_t> TopTypes(const Written& w) {
  std::vector<uint32_t> t;
  for (Mp4Box* b = w.boxes.nextAfter(nullptr); b; b = w.boxes.nextAfter(b)) t.push_back(b->type);
  return t;
}

TEST(TrackWriter, LaysOutAnAlsFile) {
  // The two readings of the clock bracket the file's creation time, which cannot be known exactly.
  const uint64_t before = Mp4TimeNow();
  Written w;
  WriteFile(w, {{4000, 4096}, {4000, 4096}, {4000, 4096}, {1200, 1000}});
  const uint64_t after = Mp4TimeNow();
  EXPECT_EQ(TopTypes(w), (std::vector<uint32_t>{box::kFtyp, box::kMdat, box::kMoov}));
  // ftyp as the first 24 bytes; mdat right after it with the samples.
  EXPECT_EQ(Bytes(w.bytes.begin(), w.bytes.begin() + 24), Box("ftyp", Fields().cc("mp42").u32(0).cc("mp42").cc("isom")));
  // An 8-byte header and 3 * 4000 + 1200 bytes of samples.
  EXPECT_EQ(w.top(box::kMdat)->totalSize(), 8 + 13200);

  auto* mvhd = w.find<Mp4MovieHeaderBox>(box::kMoov, box::kMvhd);
  ASSERT_TRUE(mvhd);
  EXPECT_EQ(mvhd->version, 0);
  EXPECT_GE(mvhd->creation_time, before);
  EXPECT_LE(mvhd->creation_time, after);
  EXPECT_EQ(mvhd->modification_time, mvhd->creation_time);
  EXPECT_EQ(mvhd->timescale, 48000u);
  EXPECT_EQ(mvhd->duration, 3 * 4096u + 1000);
  // One above the track ID of 1 checked below.
  EXPECT_EQ(mvhd->next_track_ID, 2u);
  auto* tkhd = w.find<Mp4TrackHeaderBox>(box::kMoov, box::kTkhd);
  ASSERT_TRUE(tkhd);
  // Flag 1 marks the track as enabled.
  EXPECT_EQ(tkhd->flags, 1u);
  EXPECT_EQ(tkhd->track_ID, 1u);
  EXPECT_EQ(tkhd->duration, mvhd->duration);
  auto* mdhd = w.find<Mp4MediaHeaderBox>(box::kMoov, box::kMdhd);
  ASSERT_TRUE(mdhd);
  EXPECT_EQ(Bytes(mdhd->language, mdhd->language + 3), (Bytes{'u', 'n', 'd'}));
  auto* hdlr = w.find<Mp4HandlerBox>(box::kMoov, box::kHdlr);
  ASSERT_TRUE(hdlr);
  EXPECT_EQ(hdlr->handler_type, handler::kSound);

  auto* mp4a = w.find<Mp4aSampleEntry>(box::kMoov, box::kMp4a);
  ASSERT_TRUE(mp4a);
  EXPECT_EQ(mp4a->channelcount, 2);
  EXPECT_EQ(mp4a->samplesize, 16);
  // The rate is a 16.16 fixed-point number, hence the shift.
  EXPECT_EQ(mp4a->samplerate, 48000u << 16);
  const DecoderConfigDescriptor& dc = mp4a->esds.esDescriptor.decConfigDescr;
  EXPECT_EQ(dc.objectTypeIndication, 0x40);
  EXPECT_EQ(dc.streamType, 5);
  // The size of the largest sample.
  EXPECT_EQ(dc.bufferSizeDB, 4000u);
  // 4000 bytes per 4096 samples at 48000 Hz: 375000 bit/s; the last sample 460800.
  EXPECT_EQ(dc.maxBitrate, 460800u);
  // The plain mean of the four rates, 1585800 / 4 = 396450, not weighted by duration; total bits
  // over total time would give about 381456.
  EXPECT_EQ(dc.avgBitrate, (3 * 375000u + 460800u) / 4);
  EXPECT_EQ(dc.decSpecificInfo.data, kConfig);
  EXPECT_EQ(mp4a->esds.esDescriptor.slConfigDescr.predefined, 2);

  auto* stts = w.find<Mp4TimeToSampleBox>(box::kMoov, box::kStts);
  ASSERT_TRUE(stts);
  // Neighbouring samples of equal duration share an entry, so four samples need two.
  ASSERT_EQ(stts->entries.size(), 2u);
  EXPECT_EQ(stts->entries[0].sample_count, 3u);
  EXPECT_EQ(stts->entries[0].sample_delta, 4096u);
  EXPECT_EQ(stts->entries[1].sample_count, 1u);
  EXPECT_EQ(stts->entries[1].sample_delta, 1000u);
  auto* stsz = w.find<Mp4SampleSizeBox>(box::kMoov, box::kStsz);
  ASSERT_TRUE(stsz);
  // Zero says that the sizes differ and stand in entry_size.
  EXPECT_EQ(stsz->sample_size, 0u);
  EXPECT_EQ(stsz->entry_size, (std::vector<uint32_t>{4000, 4000, 4000, 1200}));
  auto* stsc = w.find<Mp4SampleToChunkBox>(box::kMoov, box::kStsc);
  ASSERT_TRUE(stsc);
  // Each sample is a chunk of its own, so a single run starting at chunk 1 describes them all.
  ASSERT_EQ(stsc->entries.size(), 1u);
  EXPECT_EQ(stsc->entries[0].first_chunk, 1u);
  EXPECT_EQ(stsc->entries[0].samples_per_chunk, 1u);
  EXPECT_EQ(stsc->entries[0].sample_description_index, 1u);
  auto* stco = w.find<Mp4ChunkOffsetBox>(box::kMoov, box::kStco);
  ASSERT_TRUE(stco);
  // The first sample follows 24 bytes of ftyp and 8 of mdat header; the others follow at steps of
  // 4000.
  EXPECT_EQ(stco->chunk_offset, (std::vector<uint32_t>{32, 4032, 8032, 12032}));
  EXPECT_FALSE(w.find<Mp4ChunkLargeOffsetBox>(box::kMoov, box::kCo64));
}

TEST(TrackWriter, EqualSamplesGiveOneSizeAndOneDuration) {
  Written w;
  WriteFile(w, {{100, 2048}, {100, 2048}});
  auto* stsz = w.find<Mp4SampleSizeBox>(box::kMoov, box::kStsz);
  ASSERT_TRUE(stsz);
  EXPECT_EQ(stsz->sample_size, 100u);
  EXPECT_EQ(stsz->sample_count, 2u);
  // With a common size in sample_size the list is left out, and sample_count alone tells how many
  // samples there are.
  EXPECT_TRUE(stsz->entry_size.empty());
  EXPECT_EQ(w.find<Mp4TimeToSampleBox>(box::kMoov, box::kStts)->entries.size(), 1u);
}

TEST(TrackWriter, LargeModeHasTheLongMdatHeaderAndCo64) {
  Written w;
  WriteFile(w, {{10, 5}, {20, 5}}, 0, 0, 0, true);
  Mp4Box* mdat = w.top(box::kMdat);
  ASSERT_TRUE(mdat);
  // A size of 1 says that the real size is in the 64-bit field after the type. That makes the
  // header 16 bytes long, so the first sample lies at 24 + 16 = 40.
  EXPECT_EQ(mdat->size, 1u);
  EXPECT_EQ(mdat->largesize, 16u + 30);
  auto* co64 = w.find<Mp4ChunkLargeOffsetBox>(box::kMoov, box::kCo64);
  ASSERT_TRUE(co64);
  EXPECT_EQ(co64->chunk_offset, (std::vector<uint64_t>{40, 50}));
  EXPECT_FALSE(w.find<Mp4ChunkOffsetBox>(box::kMoov, box::kStco));
}

// The 'oafi' meta box for the regions written: item IDs counted from 1 in
// the order header, trailer, aux, absent ones skipped; each item's extent is
// where its bytes went in 'mdat'. Header data moves the chunk offsets, the
// other regions do not.
TEST(TrackWriter, OafiMetaNamesTheRegions) {
  // The ids are the expected item IDs for header, trailer and aux, 0 for an absent region. The
  // last two cases write no region: there the force flag, or a file type other than 1, is enough
  // to get the meta box.
  struct {
    uint32_t header, trailer, aux;
    bool force;
    uint8_t fileType;
    uint16_t ids[3];
  } cases[] = {
      {44, 8, 0, false, 1, {1, 2, 0}}, {0, 8, 0, false, 1, {0, 1, 0}},  {0, 0, 5, false, 1, {0, 0, 1}},
      {3, 4, 5, false, 1, {1, 2, 3}},  {0, 0, 0, true, 1, {0, 0, 0}},   {0, 0, 0, false, 4, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.header << " " << c.trailer << " " << c.aux << " type " << int(c.fileType));
    Written w;
    WriteFile(w, {{10, 5}, {20, 5}}, c.header, c.trailer, c.aux, false, c.force, c.fileType);
    ASSERT_EQ(TopTypes(w), (std::vector<uint32_t>{box::kFtyp, box::kMdat, box::kMoov, box::kMeta}));
    auto* meta = dynamic_cast<Mp4MetaBox*>(w.top(box::kMeta));
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->hasVersionAndFlags);
    // The children are taken in sequence, so their order is checked as well: hdlr, data, iloc.
    Mp4Box* first = meta->children.nextAfter(nullptr);
    auto* hdlr = dynamic_cast<Mp4HandlerBox*>(first);
    ASSERT_TRUE(hdlr);
    EXPECT_EQ(hdlr->handler_type, handler::kOafi);
    EXPECT_EQ(hdlr->name, "");
    auto* data = dynamic_cast<OafiDataBox*>(meta->children.nextAfter(first));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->record.file_type, c.fileType);
    EXPECT_EQ(data->record.header_item_ID, c.ids[0]);
    EXPECT_EQ(data->record.trailer_item_ID, c.ids[1]);
    EXPECT_EQ(data->record.aux_item_ID, c.ids[2]);
    auto* iloc = dynamic_cast<Mp4ItemLocationBox*>(meta->children.nextAfter(data));
    ASSERT_TRUE(iloc);
    const uint64_t mdatContent = 8 + 24;
    // The 30 is the two samples, 10 + 20 bytes. With regions of 3, 4 and 5 bytes the header lies
    // at 32, the trailer at 32 + 3 + 30 = 65 and aux at 69.
    const uint64_t places[3][2] = {{mdatContent, c.header},
                                   {mdatContent + c.header + 30, c.trailer},
                                   {mdatContent + c.header + 30 + c.trailer, c.aux}};
    // Runs apart from r because iloc lists only the regions present: with a trailer alone, region
    // 1 is item 0 of the list.
    size_t item = 0;
    for (int r = 0; r < 3; ++r) {
      if (c.ids[r] == 0) continue;
      ASSERT_LT(item, iloc->items.size());
      const Mp4ItemLocation& it = iloc->items[item++];
      EXPECT_EQ(it.item_ID, c.ids[r]);
      // Base and extent offset both hold the absolute position; they are not parts of a sum.
      EXPECT_EQ(it.base_offset, places[r][0]);
      ASSERT_EQ(it.extents.size(), 1u);
      EXPECT_EQ(it.extents[0].extent_offset, places[r][0]);
      EXPECT_EQ(it.extents[0].extent_length, places[r][1]);
      // Reads the file at the stated place and expects the fill letter WriteFile used for that
      // region.
      EXPECT_EQ(Bytes(w.bytes.begin() + places[r][0], w.bytes.begin() + places[r][0] + places[r][1]),
                Bytes(places[r][1], "HTA"[r]));
    }
    EXPECT_EQ(item, iloc->items.size());
    if (item == 0) {
      // An iloc without items: 8 bytes of box header, 4 of version and flags, 2 of field sizes and
      // 2 of item count.
      EXPECT_EQ(iloc->totalSize(), 16);
    }
    // The second chunk comes 10 bytes after the first, the size of sample 0; 44 bytes of header
    // data give 76 and 86.
    EXPECT_EQ(w.find<Mp4ChunkOffsetBox>(box::kMoov, box::kStco)->chunk_offset,
              (std::vector<uint32_t>{static_cast<uint32_t>(32 + c.header), static_cast<uint32_t>(42 + c.header)}));
  }
}

// File type 1, no region and no force flag, the defaults of WriteFile.
TEST(TrackWriter, NoMetaWithoutReason) {
  Written w;
  WriteFile(w, {{10, 5}});
  EXPECT_EQ(w.top(box::kMeta), nullptr);
}

// A stream that only counts, for the limits of 'mdat' without 4 GB of memory.
class CountingStream : public ByteStream {
 public:
  size_t read(void*, size_t) override { return 0; }
  size_t write(const void*, size_t n) override {
    pos_ += static_cast<int64_t>(n);
    // Going back to overwrite earlier bytes must not shorten the stream, so the end only grows.
    end_ = std::max(end_, pos_);
    return n;
  }
  int64_t tell() override { return pos_; }
  bool seek(int64_t offset, int origin) override {
    pos_ = (origin == kSeekStart ? 0 : origin == kSeekCurrent ? pos_ : end_) + offset;
    return pos_ >= 0;
  }

 private:
  int64_t pos_ = 0;
  int64_t end_ = 0;
};

// Writes `content` bytes of 'mdat' as samples of at most 1 MiB and finalizes.
bool FinalizeWithContent(uint64_t content, bool largeMode, int32_t& error) {
  CountingStream out;
  AlsMp4Writer writer;
  if (!writer.open(&out, 48000, 2, 16, 1, kConfig.data(), kConfig.size(), largeMode, false)) return false;
  // The same block is written again and again, so memory use stays at 1 MiB however long the
  // content is.
  const Bytes piece(1 << 20, 0);
  // One sample per 256 MiB, within the 32-bit sample size.
  while (content > 0) {
    // Content just under 4 GiB becomes 16 samples, the last one slightly shorter.
    uint64_t sample = std::min<uint64_t>(content, uint64_t(1) << 28);
    content -= sample;
    while (sample > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(sample, piece.size()));
      if (!writer.appendSampleData(piece.data(), n)) return false;
      sample -= n;
    }
    // The long duration keeps the bitrate within 32 bits: 2^28 bytes over 2^20 ticks at 48000 Hz
    // is 98304000 bit/s, while a duration of one tick would overflow.
    if (!writer.endSample(1 << 20, true)) return false;
  }
  const bool ok = writer.finalize();
  error = writer.lastError;
  return ok;
}

TEST(TrackWriter, MdatContentLimitOutsideLargeMode) {
  int32_t error = 0;
  // With the 8-byte header this makes 0xFFFFFFFF, the largest size a 32-bit field can hold; one
  // byte more no longer fits and needs large mode.
  EXPECT_TRUE(FinalizeWithContent(0xFFFFFFF7u, false, error)) << error;
  EXPECT_FALSE(FinalizeWithContent(0xFFFFFFF8u, false, error));
  EXPECT_EQ(error, kTrackMdatTooLong);
  EXPECT_TRUE(FinalizeWithContent(0xFFFFFFF8u, true, error)) << error;
}

TEST(TrackWriter, Failures) {
  MemoryStream out;
  AlsMp4Writer writer;
  EXPECT_FALSE(writer.finalize());
  EXPECT_EQ(writer.lastError, kTrackNotOpen);
  EXPECT_TRUE(out.bytes().empty());
  EXPECT_FALSE(writer.writeSample(kConfig.data(), 1, 1, true));
  EXPECT_EQ(writer.lastError, kTrackNotOpen);

  ASSERT_TRUE(writer.open(&out, 44100, 1, 16, 1, kConfig.data(), kConfig.size(), false, false));
  // The refused call leaves the first open in force: the next error is about the sample, not about
  // a closed writer.
  EXPECT_FALSE(writer.open(&out, 44100, 1, 16, 1, kConfig.data(), kConfig.size(), false, false));
  EXPECT_EQ(writer.lastError, kTrackAlreadyOpen);
  // The refused sample is not counted either, which is why finalize then finds none.
  EXPECT_FALSE(writer.writeSample(kConfig.data(), 4, 100, false));
  EXPECT_EQ(writer.lastError, kTrackFirstNotSync);
  // No samples: the tables cannot be built; the writer ends closed anyway.
  EXPECT_FALSE(writer.finalize());
  EXPECT_EQ(writer.lastError, kTrackNoSamples);
  EXPECT_FALSE(writer.isOpen());

  // The writer accepts both values at first, in open or writeSample, and reports them only in
  // finalize.
  struct {
    const char* what;
    uint32_t duration;
    uint8_t fileType;
    bool force;
    int32_t code;
  } cases[] = {
      {"zero duration", 0, 1, false, kTrackZeroDuration},
      {"file type beyond 4 bits", 100, 16, false, kTrackBadFileType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream o;
    AlsMp4Writer w;
    ASSERT_TRUE(w.open(&o, 44100, 1, 16, c.fileType, kConfig.data(), kConfig.size(), false, c.force));
    ASSERT_TRUE(w.writeSample(kConfig.data(), 4, c.duration, true));
    EXPECT_FALSE(w.finalize());
    EXPECT_EQ(w.lastError, c.code);
  }
  MemoryStream o;
  AlsMp4Writer w;
  // The mdhd box packs a language as three 5-bit values, each a letter minus 0x60, so the
  // upper-case N (0x4E) cannot be stored.
  w.language[1] = 'N';
  ASSERT_TRUE(w.open(&o, 44100, 1, 16, 1, kConfig.data(), kConfig.size(), false, false));
  ASSERT_TRUE(w.writeSample(kConfig.data(), 4, 10, true));
  EXPECT_FALSE(w.finalize());
  EXPECT_EQ(w.lastError, kTrackBadLanguage);

  MemoryStream full;
  // The 24 bytes of ftyp fit, but the 8-byte mdat header would end at 32, so open itself fails and
  // leaves the writer closed.
  full.failWritesAfter(30);
  AlsMp4Writer f;
  EXPECT_FALSE(f.open(&full, 44100, 1, 16, 1, kConfig.data(), kConfig.size(), false, false));
  EXPECT_EQ(f.lastError, kMp4ShortWrite);
  EXPECT_FALSE(f.isOpen());
}

TEST(TrackWriter, MakeBoxKnowsTheBoxesOfAnAlsFileOnly) {
  AlsMp4Writer writer;
  EXPECT_EQ(writer.makeBox(box::kFree), nullptr);
  // The second argument becomes the handler type of the new box.
  std::unique_ptr<Mp4Box> hdlr = writer.makeBox(box::kHdlr, handler::kOafi);
  ASSERT_TRUE(hdlr);
  EXPECT_EQ(dynamic_cast<Mp4HandlerBox&>(*hdlr).handler_type, handler::kOafi);
  std::unique_ptr<Mp4Box> dinf = writer.makeBox(box::kDinf);
  ASSERT_TRUE(dinf);
  Mp4Box* url = nullptr;
  ASSERT_TRUE(dinf->find(box::kUrl, url));
  // Flag 1 on a url box says that the media data is in the same file, so no location is needed.
  EXPECT_EQ(dynamic_cast<Mp4FullBox&>(*url).flags, 1u);
}

}  // namespace
