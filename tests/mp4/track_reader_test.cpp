// The ALS track reader on files laid out by hand: the track's tables, the
// top-level walk, the 'oafi' record and its items, and the failures.
#include <gtest/gtest.h>

#include "box_fixtures.h"
#include "memory_stream.h"
#include "mp4/als_mp4_reader.h"
#include "mp4/mp4_errors.h"
#include "mp4/track_errors.h"

namespace {

using namespace fixture;

// Opens small MP4 files, put together byte by byte, with AlsMp4Reader and checks the sample
// locations, chunks, items and error codes it reports. The helpers nest: four tables go into a
// track, tracks into moov, and File puts ftyp and an mdat of fixed length in front. With those two
// first, mdat content starts at byte 32 whatever follows, so the absolute offsets in the tables
// can be fixed beforehand. A test swaps a table or adds a box, opens the result through Opened,
// then looks at the reader's answers or its lastError.
const Bytes kConfig = Fields().u8(0xF8).u8(0x9E).u8(0x01).u8(0x77).u8(0x00).u8(0x00).cc("ALS").u32(48000);

Bytes AlsEntry() { return Mp4a(2, 16, 48000, EsDescriptorBytes(kConfig, 4000, 375000, 300000)); }

// The sample tables of a track: stts, stsz (or stz2), stsc, stco (or co64).
struct Tables {
  // Three samples, two of 4096 ticks and one of 1000: 9192 in all, the duration that Track and
  // Moov put into their headers.
  Bytes stts = FullBox("stts", 0, 0, Fields().u32(2).u32(2).u32(4096).u32(1).u32(1000));
  // The leading 0 says that sizes differ and a list of them follows. A nonzero value there, as in
  // hugeCounts below, is the size of all samples and no list follows.
  Bytes stsz = FullBox("stsz", 0, 0, Fields().u32(0).u32(3).u32(4000).u32(3900).u32(1200));
  Bytes stsc = FullBox("stsc", 0, 0, Fields().u32(1).u32(1).u32(1).u32(1));
  // The samples lie end to end: 44 + 4000 = 4044, 4044 + 3900 = 7944, and the last one ends at
  // 9144, inside the mdat that ends at 9232.
  Bytes stco = FullBox("stco", 0, 0, Fields().u32(3).u32(44).u32(4044).u32(7944));
};

Bytes Track(const char* handlerType, const Bytes& entry, const Tables& t) {
  // The tables go in as given, so a stz2 box or an empty free box can take a table's slot.
  const Bytes stbl = Box("stbl", Cat({FullBox("stsd", 0, 0, Cat({Fields().u32(1), entry})), t.stts, t.stsz, t.stsc,
                                      t.stco}));
  return Box("trak", Cat({Tkhd(9192), Mdia(handlerType, Smhd(), stbl)}));
}

Bytes Moov(const Bytes& tracks) { return Box("moov", Cat({Mvhd(9192), Iods(), tracks})); }

// ftyp, mdat with 9200 bytes of content, then `after`.
Bytes File(const Bytes& after) { return Cat({Ftyp(), Box("mdat", Bytes(9200, 0x5A)), after}); }

// Has no version and flags; callers that want the full-box form put four zero bytes before the
// content.
Bytes Meta(const Bytes& content) { return Box("meta", content); }

// Takes pairs of an item ID and its extents, an extent being an absolute file offset and a length.
Bytes Iloc(std::initializer_list<std::pair<uint16_t, std::vector<std::pair<uint32_t, uint32_t>>>> items) {
  Fields f;
  // The size nibbles announce 4-byte extent offsets, lengths and base offsets, so these must be
  // written with u32 below.
  f.u8(0x44).u8(0x40).u16(static_cast<uint32_t>(items.size()));
  for (const auto& item : items) {
    // The base offset repeats the first extent's offset and is not meant to be added to it: an
    // item at 40 is expected back at 40, not 80. An item without extents gets 0.
    f.u16(item.first).u16(0).u32(item.second.empty() ? 0 : item.second[0].first).u16(
        static_cast<uint32_t>(item.second.size()));
    for (const auto& e : item.second) f.u32(e.first).u32(e.second);
  }
  return FullBox("iloc", 0, 0, f);
}

// Seven bytes: the file type in the high four bits of the first, then three 16-bit item IDs, where
// 0 names no item.
Bytes Record(uint8_t fileType, uint16_t header, uint16_t trailer, uint16_t aux) {
  return Fields().u8(fileType << 4).u16(header).u16(trailer).u16(aux);
}

// A reader opened on a file in memory.
struct Opened {
  // The stream is declared before the reader, so it is built first and destroyed last; readSample
  // still needs it after open.
  explicit Opened(const Bytes& file) : s(file) { ok = r.open(&s); }
  MemoryStream s;
  AlsMp4Reader r;
  bool ok = false;
};

TEST(TrackReader, ReadsTheFirstTrack) {
  Opened opened(File(Cat({Moov(Track("soun", AlsEntry(), Tables())), OafiMeta()})));
  AlsMp4Reader& r = opened.r;
  ASSERT_TRUE(opened.ok) << r.lastError;
  EXPECT_EQ(r.config(), kConfig);
  ASSERT_EQ(r.sampleCount(), 3u);
  const SampleLocation want[] = {{44, 4096, 4000}, {4044, 4096, 3900}, {7944, 1000, 1200}};
  for (size_t i = 0; i < 3; ++i) {
    SampleLocation got;
    ASSERT_TRUE(r.sampleInfo(i, got));
    EXPECT_EQ(got.offset, want[i].offset);
    EXPECT_EQ(got.duration, want[i].duration);
    EXPECT_EQ(got.size, want[i].size);
  }
  EXPECT_EQ(r.maxSampleSize(), 4000u);
  EXPECT_EQ(r.chunkCount(), 3u);
  ChunkRecord chunk;
  ASSERT_TRUE(r.chunkInfo(1, chunk));
  EXPECT_EQ(chunk.offset, 4044u);
  ASSERT_EQ(chunk.samples.size(), 1u);
  // Chunk indexes start at 0, so 3 is one past the end.
  EXPECT_FALSE(r.chunkInfo(3, chunk));
  uint8_t type = 0;
  std::string mime;
  r.fileInfo(type, mime);
  EXPECT_EQ(type, 1);
  // The header item runs from 40 to 84 and overlaps sample 0 at 44, which the reader does not
  // treat as an error. The trailer starts at 9144, where the last sample ends.
  EXPECT_EQ(r.headerItem().offset, 40u);
  EXPECT_EQ(r.headerItem().size, 44u);
  EXPECT_EQ(r.trailerItem().offset, 9144u);
  EXPECT_EQ(r.trailerItem().size, 8u);
  EXPECT_EQ(r.auxItem().size, 0u);

  Bytes buffer(4000);
  // Success returns the sample's own size, not the buffer's; the failures below return 0 and set
  // lastError.
  EXPECT_EQ(r.readSample(2, buffer.data(), buffer.size()), 1200u);
  EXPECT_EQ(buffer[0], 0x5A);
  // One byte less than sample 0 needs: the sample is refused, not cut to fit.
  EXPECT_EQ(r.readSample(0, buffer.data(), 3999), 0u);
  EXPECT_EQ(r.lastError, kTrackBufferTooSmall);
  EXPECT_EQ(r.readSample(3, buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(r.lastError, kTrackBadSampleIndex);
  // A refused second open leaves the first one in place, so the close after it still succeeds.
  EXPECT_FALSE(r.open(&opened.s));
  EXPECT_EQ(r.lastError, kTrackAlreadyOpen);
  EXPECT_TRUE(r.close());
  EXPECT_FALSE(r.close());
  EXPECT_EQ(r.lastError, kTrackNotOpen);
  EXPECT_EQ(r.sampleCount(), 0u);
}

TEST(TrackReader, ChunkRunsAndCompactSizes) {
  // stsc (1, 2) and (3, 1) over four chunks: 2, 2, 1, 1 samples; sizes from stz2 with 4-bit fields.
  Tables t;
  // A run ends where the next entry's first chunk begins, and the last run goes on to the end of
  // stco, so chunks 2 and 4 have no entry of their own.
  t.stsc = FullBox("stsc", 0, 0, Fields().u32(2).u32(1).u32(2).u32(1).u32(3).u32(1).u32(1));
  t.stco = FullBox("stco", 0, 0, Fields().u32(4).u32(100).u32(200).u32(300).u32(400));
  // Two sizes share a byte, high nibble first: 0x12 gives 1 and 2.
  t.stsz = FullBox("stz2", 0, 0, Fields().zeros(3).u8(4).u32(6).u8(0x12).u8(0x34).u8(0x56));
  t.stts = FullBox("stts", 0, 0, Fields().u32(1).u32(6).u32(10));
  Opened opened(File(Moov(Track("soun", AlsEntry(), t))));
  AlsMp4Reader& r = opened.r;
  ASSERT_TRUE(opened.ok) << r.lastError;
  // An offset is the chunk's own plus the sizes before it in that chunk, starting afresh at the
  // next chunk: sample 3 lies at 200 + 3 = 203.
  const uint64_t offsets[] = {100, 101, 200, 203, 300, 400};
  const uint32_t sizes[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(r.sampleCount(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SampleLocation got;
    ASSERT_TRUE(r.sampleInfo(i, got));
    EXPECT_EQ(got.offset, offsets[i]) << i;
    EXPECT_EQ(got.size, sizes[i]) << i;
  }
  ChunkRecord chunk;
  ASSERT_TRUE(r.chunkInfo(1, chunk));
  EXPECT_EQ(chunk.samples.size(), 2u);
  EXPECT_EQ(chunk.samples[1].offset, 203u);
}

TEST(TrackReader, TopLevelWalk) {
  const Bytes moov = Moov(Track("soun", AlsEntry(), Tables()));
  // The reader passes over a meta with this handler, so it neither supplies a record nor counts as
  // a second oafi meta.
  const Bytes notOafi = Meta(Cat({Hdlr("mdir"), Box("ilst", {})}));
  // A fileType of 0xFF is what fileInfo gives when no oafi record was found.
  struct {
    const char* what;
    Bytes file;
    bool ok;
    uint8_t fileType;
  } cases[] = {
      {"trailing bytes that make no box header", Cat({File(moov), Bytes(5, 0)}), true, 0xFF},
      {"an mdat of size 0 runs to the end", Cat({Ftyp(), moov, Fields().u32(0).cc("mdat").zeros(9200)}), true, 0xFF},
      {"moov before mdat", Cat({Ftyp(), moov, Box("mdat", Bytes(9200, 1))}), true, 0xFF},
      {"meta of another handler, then the oafi one", File(Cat({moov, notOafi, OafiMeta()})), true, 1},
      {"meta as a full box", File(Cat({moov, Box("meta", Cat({Fields().u32(0), Hdlr("oafi"),
                                                               FullBox("data", 0, 0, Record(4, 0, 0, 0))}))})),
       true, 4},
      {"oafi meta without pitm or data", File(Cat({moov, Meta(Hdlr("oafi"))})), true, 0xFF},
      {"a chapter track after the ALS track",
       File(Moov(Cat({Track("soun", AlsEntry(), Tables()), Track("text", Box("tx3g", Fields().zeros(30)), Tables())}))),
       true, 0xFF},
      {"a tagger's hdlr name of two NUL bytes",
       File(Box("moov", Cat({Mvhd(9192), Iods(), Track("soun", AlsEntry(), Tables()),
                             Box("udta", Box("meta", Cat({Fields().u32(0),
                                                          FullBox("hdlr", 0, 0, Fields().u32(0).cc("mdir").cc("appl")
                                                                                    .zeros(8).u8(0).u8(0)),
                                                          Box("ilst", {})})))}))),
       true, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Opened opened(c.file);
    AlsMp4Reader& r = opened.r;
    EXPECT_EQ(opened.ok, c.ok) << r.lastError;
    // No case expects 0, so a fileInfo call that left the value untouched would show.
    uint8_t type = 0;
    std::string mime;
    r.fileInfo(type, mime);
    EXPECT_EQ(type, c.fileType);
    // The chapter track has three samples too, so taking in both tracks would give 6. Sample bytes
    // are not read here, as the offsets stay at 44, 4044 and 7944 even where moov comes before
    // mdat.
    EXPECT_EQ(r.sampleCount(), 3u);
  }
}

TEST(TrackReader, OafiRecordAndItems) {
  const Bytes moov = Moov(Track("soun", AlsEntry(), Tables()));
  // A record of file type 15 with its MIME text, read from the primary item.
  const Bytes mimeRecord = Cat({Record(15, 1, 0, 0), Fields().str("audio/x-thing")});
  const size_t recordAt = 24 + 8 + 100;  // inside mdat, whose bytes are replaced below
  // pitm names item 7 as the record, and the record names item 1 as the header; both are found
  // through the same iloc.
  Bytes file = File(Cat({moov, Meta(Cat({Hdlr("oafi"), FullBox("pitm", 0, 0, Fields().u16(7)),
                                         Iloc({{7, {{uint32_t(recordAt), uint32_t(mimeRecord.size())}}},
                                               {1, {{40, 44}}}})}))}));
  // Overwrites mdat content in place, so no box size or offset changes.
  std::copy(mimeRecord.begin(), mimeRecord.end(), file.begin() + recordAt);
  Opened opened(file);
  AlsMp4Reader& r = opened.r;
  ASSERT_TRUE(opened.ok) << r.lastError;
  uint8_t type = 0;
  std::string mime;
  r.fileInfo(type, mime);
  EXPECT_EQ(type, 15);
  EXPECT_EQ(mime, "audio/x-thing");
  EXPECT_EQ(r.headerItem().offset, 40u);
  EXPECT_EQ(r.headerItem().size, 44u);

  // Names items 1 and 2, so an iloc has to supply both, with one extent each.
  const Bytes data = FullBox("data", 0, 0, Record(1, 1, 2, 0));
  // kTrackSecondMeta also stands for an oafi meta that fails to parse, which includes type 15 text
  // without its closing NUL. In the last row 7 is the length of a bare record, and only the offset
  // is out of reach.
  struct {
    const char* what;
    Bytes meta;
    int32_t code;
  } failures[] = {
      {"a second oafi meta", Cat({OafiMeta(), OafiMeta()}), kTrackSecondMeta},
      {"a meta that cannot be parsed", Meta(Cat({Hdlr("oafi"), Box("iloc", Fields().u8(1))})), kTrackSecondMeta},
      {"MIME text without NUL", Meta(Cat({Hdlr("oafi"), FullBox("data", 0, 0, Cat({Record(15, 0, 0, 0), Fields().u8('a')}))})),
       kTrackSecondMeta},
      {"items named but no iloc", Meta(Cat({Hdlr("oafi"), data})), kTrackNoIloc},
      {"pitm but no iloc", Meta(Cat({Hdlr("oafi"), FullBox("pitm", 0, 0, Fields().u16(1))})), kTrackNoIloc},
      {"no item 2", Meta(Cat({Hdlr("oafi"), data, Iloc({{1, {{40, 44}}}})})), kTrackNoItem},
      {"an item of two extents", Meta(Cat({Hdlr("oafi"), data, Iloc({{1, {{40, 44}}}, {2, {{9144, 4}, {9148, 4}}}})})),
       kTrackBadExtents},
      {"a record item past the file",
       Meta(Cat({Hdlr("oafi"), FullBox("pitm", 0, 0, Fields().u16(1)), Iloc({{1, {{0x7FFFFF00u, 7}}}})})),
       kTrackBadRecord},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.what);
    Opened opened2(File(Cat({moov, c.meta})));
    AlsMp4Reader& r2 = opened2.r;
    EXPECT_FALSE(opened2.ok);
    EXPECT_EQ(r2.lastError, c.code);
    EXPECT_FALSE(r2.isOpen());
  }
}

TEST(TrackReader, Failures) {
  const Bytes als = Track("soun", AlsEntry(), Tables());
  Tables fewerDurations;
  // Two durations against three sizes and three chunks.
  fewerDurations.stts = FullBox("stts", 0, 0, Fields().u32(1).u32(2).u32(4096));
  Tables hugeCounts;
  // The four tables agree on 4294967295 one-byte samples in a single chunk, so only the length of
  // the file shows that the count is impossible.
  hugeCounts.stsz = FullBox("stsz", 0, 0, Fields().u32(1).u32(0xFFFFFFFFu));
  hugeCounts.stsc = FullBox("stsc", 0, 0, Fields().u32(1).u32(1).u32(0xFFFFFFFFu).u32(1));
  hugeCounts.stco = FullBox("stco", 0, 0, Fields().u32(1).u32(44));
  hugeCounts.stts = FullBox("stts", 0, 0, Fields().u32(1).u32(0xFFFFFFFFu).u32(1));
  Tables tooManyBytes;
  // The last sample claims 268435456 bytes while the count of 3 still matches the other tables, so
  // a check of counts alone would let it pass.
  tooManyBytes.stsz = FullBox("stsz", 0, 0, Fields().u32(0).u32(3).u32(4000).u32(3900).u32(0x10000000));
  Tables noChunks;
  noChunks.stco = FullBox("stco", 0, 0, Fields().u32(0));
  // Placed before the ALS track, this one makes open fail: the reader does not go on to look for a
  // suitable later track.
  const Bytes video = Box("trak", Cat({Tkhd(1), Mdia("vide", FullBox("vmhd", 0, 1, Fields().zeros(8)),
                                                     Box("stbl", FullBox("stsd", 0, 0, Fields().u32(0))))}));
  // An MPEG-1 audio entry (objectTypeIndication 0x6B).
  const Bytes mp3 = Mp4a(2, 16, 48000,
                         Desc(0x03, Cat({Fields().u16(0).u8(0),
                                         Desc(0x04, Cat({Fields().u8(0x6B).u32(0x15000010u).u32(10).u32(10),
                                                         Desc(0x05, Fields().u8(1))})),
                                         Desc(0x06, Fields().u8(2))})));
  // Puts an empty free box in the slot of the named table and keeps the other three. A name other
  // than stts, stsz or stsc selects stco.
  auto without = [&](const char* type) {
    Tables t;
    Bytes* which = std::string(type) == "stts" ? &t.stts : std::string(type) == "stsz" ? &t.stsz
                   : std::string(type) == "stsc" ? &t.stsc : &t.stco;
    *which = Box("free", {});
    return Moov(Track("soun", AlsEntry(), t));
  };
  // kTrackNoMoov covers no moov, two of them, and one whose mvhd is cut short. A moov without a
  // track is reported as a missing stsd.
  struct {
    const char* what;
    Bytes file;
    int32_t code;
  } cases[] = {
      {"no moov", File({}), kTrackNoMoov},
      {"two moov", File(Cat({Moov(als), Moov(als)})), kTrackNoMoov},
      {"a moov that cannot be parsed", File(Box("moov", Box("mvhd", Fields().u32(1)))), kTrackNoMoov},
      {"no stsd", File(Box("moov", Mvhd(1))), kTrackNoStsd},
      {"video first", File(Moov(Cat({video, als}))), kTrackNoAlsEntry},
      {"an mp4a entry of another stream", File(Moov(Track("soun", mp3, Tables()))), kTrackNoAlsEntry},
      {"no chunk offsets", File(without("stco")), kTrackNoChunkOffsets},
      {"no stsc", File(without("stsc")), kTrackNoStsc},
      {"no stts", File(without("stts")), kTrackNoStts},
      {"no stsz", File(without("stsz")), kTrackNoSampleSizes},
      {"empty chunk table", File(Moov(Track("soun", AlsEntry(), noChunks))), kTrackEmptyChunks},
      {"one duration fewer than sizes", File(Moov(Track("soun", AlsEntry(), fewerDurations))), kTrackBadSampleCount},
      {"more samples than the file has bytes", File(Moov(Track("soun", AlsEntry(), hugeCounts))), kTrackBadSampleCount},
      {"more sample bytes than the file has", File(Moov(Track("soun", AlsEntry(), tooManyBytes))),
       kTrackBadSampleCount},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Opened opened(c.file);
    AlsMp4Reader& r = opened.r;
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(r.lastError, c.code);
    // A failure found late, while the tables are being combined, must not leave a partly filled
    // sample list behind.
    EXPECT_EQ(r.sampleCount(), 0u);
  }
}

}  // namespace
