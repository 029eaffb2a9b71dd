// The fields, checks and writer values of the boxes of the catalogue.
#include <gtest/gtest.h>

#include "box_fixtures.h"
#include "memory_stream.h"
#include "mp4/als_box_factory.h"
#include "mp4/box_file.h"
#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/container_box.h"
#include "mp4/data_reference_boxes.h"
#include "mp4/descriptor_boxes.h"
#include "mp4/item_boxes.h"
#include "mp4/item_location_box.h"
#include "mp4/media_handler_boxes.h"
#include "mp4/movie_header_boxes.h"
#include "mp4/mp4_errors.h"
#include "mp4/mp4a_sample_entry.h"
#include "mp4/oafi_data_box.h"
#include "mp4/sample_description_box.h"
#include "mp4/sample_size_boxes.h"
#include "mp4/sample_table_boxes.h"
#include "mp4/track_reference_box.h"

namespace {

using namespace fixture;

// The first box of a type in the tree, as its class.
template <typename T>
T* First(Mp4ChildList& boxes, uint32_t type) {
  // Boxes at the top level are searched in file order and find looks below each of them. The first
  // match ends the search even if it is of another class, so a null result means either no such
  // box or a box the factory made as a different class.
  for (Mp4Box* b = boxes.nextAfter(nullptr); b; b = boxes.nextAfter(b)) {
    Mp4Box* cursor = nullptr;
    if (b->find(type, cursor)) return dynamic_cast<T*>(cursor);
  }
  return nullptr;
}

// updateSize has to run before write, because the sizes in the box headers come from it. Both
// checks are EXPECTs, so a failing box still returns whatever bytes it produced and the caller's
// comparison shows them.
Bytes Written(Mp4Box& b) {
  MemoryStream out;
  EXPECT_GT(b.updateSize(), 0) << b.lastError;
  EXPECT_TRUE(b.write(out)) << b.lastError;
  return out.bytes();
}

// Returns the code of a parse that must fail. With als false the base factory makes the boxes, for
// cases that must not depend on the ALS entry classes. The factories have to outlive the parse, so
// they are locals here.
int32_t ParseError(const Bytes& bytes, bool als = true) {
  AlsBoxFactory alsFactory;
  Mp4BoxFactory baseFactory;
  MemoryStream s(bytes);
  Mp4ChildList boxes;
  int32_t error = 0;
  EXPECT_FALSE(ParseBoxFile(s, als ? alsFactory : baseFactory, boxes, error));
  return error;
}

TEST(Catalogue, AlsFileFieldsReadAsWritten) {
  AlsBoxFactory f;
  MemoryStream s(AlsFile());
  Mp4ChildList boxes;
  int32_t error = 0;
  ASSERT_TRUE(ParseBoxFile(s, f, boxes, error)) << error;

  auto* ftyp = First<Mp4FileTypeBox>(boxes, box::kFtyp);
  ASSERT_TRUE(ftyp);
  EXPECT_EQ(ftyp->major_brand, FourCC("mp42"));
  EXPECT_EQ(ftyp->compatible_brands, (std::vector<uint32_t>{FourCC("mp42"), FourCC("isom")}));
  auto* mvhd = First<Mp4MovieHeaderBox>(boxes, box::kMvhd);
  ASSERT_TRUE(mvhd);
  // 3000000000 is above the largest signed 32-bit value, 2147483647, so a reader that treats the
  // time as signed fails here.
  EXPECT_EQ(mvhd->creation_time, 3000000000u);
  EXPECT_EQ(mvhd->timescale, 48000u);
  EXPECT_EQ(mvhd->duration, 9192u);
  EXPECT_EQ(mvhd->next_track_ID, 2u);
  auto* tkhd = First<Mp4TrackHeaderBox>(boxes, box::kTkhd);
  ASSERT_TRUE(tkhd);
  EXPECT_EQ(tkhd->flags, 1u);
  EXPECT_EQ(tkhd->track_ID, 1u);
  EXPECT_EQ(tkhd->volume, 0x0100);
  auto* mdhd = First<Mp4MediaHeaderBox>(boxes, box::kMdhd);
  ASSERT_TRUE(mdhd);
  EXPECT_EQ(std::string(mdhd->language, mdhd->language + 3), "und");
  auto* hdlr = First<Mp4HandlerBox>(boxes, box::kHdlr);
  ASSERT_TRUE(hdlr);
  EXPECT_EQ(hdlr->handler_type, handler::kSound);
  EXPECT_EQ(hdlr->name, "");
  auto* url = First<Mp4DataEntryUrlBox>(boxes, box::kUrl);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->flags, 1u);

  auto* stsd = First<Mp4SampleDescriptionBox>(boxes, box::kStsd);
  ASSERT_TRUE(stsd);
  // The entry is taken from stsd's own child list, not through First, so this also proves that it
  // is the first entry and that the factory chose the mp4a class for it.
  auto* mp4a = dynamic_cast<Mp4aSampleEntry*>(stsd->entries.nextAfter(nullptr));
  ASSERT_TRUE(mp4a);
  EXPECT_EQ(mp4a->data_reference_index, 1);
  EXPECT_EQ(mp4a->channelcount, 2);
  EXPECT_EQ(mp4a->samplesize, 16);
  // The rate is 16.16 fixed point with the hertz in the upper half. The constant must be unsigned:
  // 48000 shifted left by 16 is 3145728000, which a signed int cannot hold.
  EXPECT_EQ(mp4a->samplerate, 48000u << 16);
  const EsDescriptor& es = mp4a->esds.esDescriptor;
  EXPECT_EQ(es.decConfigDescr.objectTypeIndication, 0x40);
  EXPECT_EQ(es.decConfigDescr.streamType, 5);
  EXPECT_FALSE(es.decConfigDescr.upStream);
  EXPECT_EQ(es.decConfigDescr.bufferSizeDB, 4000u);
  EXPECT_EQ(es.decConfigDescr.maxBitrate, 375000u);
  EXPECT_EQ(es.decConfigDescr.avgBitrate, 300000u);
  EXPECT_EQ(es.decConfigDescr.decSpecificInfo.data.size(), 14u);
  EXPECT_EQ(es.slConfigDescr.predefined, 2);
  // find reaches the 'esds' inside the entry.
  EXPECT_EQ(First<EsDescriptorBox>(boxes, box::kEsds), &mp4a->esds);

  auto* iods = First<ObjectDescriptorBox>(boxes, box::kIods);
  ASSERT_TRUE(iods);
  EXPECT_EQ(iods->objectDescriptor.ObjectDescriptorID, 1);
  EXPECT_EQ(iods->objectDescriptor.audioProfileLevelIndication, 0xFE);
  // The size is an ASSERT because the next line indexes the list; the same goes for the item count
  // of iloc further down.
  ASSERT_EQ(iods->objectDescriptor.esIdIncs.size(), 1u);
  EXPECT_EQ(iods->objectDescriptor.esIdIncs[0].Track_ID, 1u);

  auto* data = First<OafiDataBox>(boxes, box::kData);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->record.file_type, 1);
  EXPECT_EQ(data->record.header_item_ID, 1);
  EXPECT_EQ(data->record.trailer_item_ID, 2);
  auto* iloc = First<Mp4ItemLocationBox>(boxes, box::kIloc);
  ASSERT_TRUE(iloc);
  ASSERT_EQ(iloc->items.size(), 2u);
  // The extent covers bytes 9144 to 9151 of the file.
  EXPECT_EQ(iloc->items[1].extents[0].extent_offset, 9144u);
  EXPECT_EQ(iloc->items[1].extents[0].extent_length, 8u);
}

// Compares written boxes with bytes put together by the fixtures, and reuses each object with
// changed fields to show which field decides the layout.
TEST(Catalogue, WriterShapes) {
  Mp4FileTypeBox ftyp;
  ftyp.major_brand = FourCC("mp42");
  ftyp.compatible_brands = {FourCC("mp42"), FourCC("isom")};
  EXPECT_EQ(Written(ftyp), Ftyp());
  EXPECT_EQ(Written(ftyp).size(), 24u);
  ftyp.compatible_brands.clear();
  // Without brands 16 bytes stay: 8 of header, 4 of major brand and 4 of minor version. Each brand
  // adds 4, which gives the 24 above.
  EXPECT_EQ(ftyp.updateSize(), 16);

  Mp4DataEntryUrlBox url;
  url.flags = 1;
  url.location = "ignored";
  // Flag 1 says that the media data is in this same file, so the location is left out even though
  // the field is set. With flags 0 the same object writes it, ending in NUL.
  EXPECT_EQ(Written(url), FullBox("url ", 0, 1, {}));
  url.flags = 0;
  EXPECT_EQ(Written(url), FullBox("url ", 0, 0, Fields().str("ignored")));

  Mp4SampleSizeBox stsz;
  stsz.sample_size = 4000;
  stsz.sample_count = 3;
  // A common size needs no table: 12 bytes of full box header, then the size and the count. The
  // three samples add nothing.
  EXPECT_EQ(stsz.updateSize(), 12 + 8);
  // A sample_size of 0 switches to one size per sample. updateSize goes by sample_count, 3 entries
  // of 4 bytes, and not by the two entries present, so the mismatch only comes out in write.
  stsz.sample_size = 0;
  stsz.entry_size = {1, 2};
  EXPECT_EQ(stsz.updateSize(), 12 + 8 + 12);
  MemoryStream out;
  EXPECT_FALSE(stsz.write(out));  // two sizes for three samples
  EXPECT_EQ(stsz.lastError, kMp4LengthOverflow);

  Mp4HandlerBox hdlr;
  hdlr.handler_type = handler::kOafi;
  EXPECT_EQ(Written(hdlr), Hdlr("oafi"));
  // The content starts after version and flags: 4 zero bytes, 4 of handler type, 12 reserved and
  // the single NUL of the empty name make 21.
  EXPECT_EQ(hdlr.contentSize(), 21);

  Mp4MovieHeaderBox mvhd;
  mvhd.creation_time = mvhd.modification_time = 3000000000u;
  mvhd.timescale = 48000;
  mvhd.duration = 9192;
  mvhd.next_track_ID = 2;
  EXPECT_EQ(Written(mvhd), Mvhd(9192));
}

// Tries the largest 32-bit duration, then one more, then the same value in version 1. The version
// is never raised by the box itself; the caller has to set it.
TEST(Catalogue, VersionZeroHoldsOnly32BitTimes) {
  Mp4MovieHeaderBox mvhd;
  Mp4TrackHeaderBox tkhd;
  Mp4MediaHeaderBox mdhd;
  // The duration is reached through a pointer because each class has its own field and the common
  // base has none that serves here. The totals are for versions 0 and 1; they differ by 12 in each
  // row, as creation time, modification time and duration grow from 4 to 8 bytes.
  struct {
    Mp4FullBox* box;
    uint64_t* duration;
    int64_t total0, total1;
  } cases[] = {{&mvhd, &mvhd.duration, 108, 120}, {&tkhd, &tkhd.duration, 92, 104}, {&mdhd, &mdhd.duration, 32, 44}};
  for (auto& c : cases) {
    *c.duration = 0xFFFFFFFF;
    EXPECT_EQ(c.box->updateSize(), c.total0);
    MemoryStream ok;
    EXPECT_TRUE(c.box->write(ok));
    *c.duration = 0x100000000ull;
    MemoryStream bad;
    EXPECT_FALSE(c.box->write(bad));
    EXPECT_EQ(c.box->lastError, kMp4LengthOverflow);
    // The range check comes before the first byte goes out, so a refused box leaves the stream
    // empty and not half written.
    EXPECT_TRUE(bad.bytes().empty());
    c.box->version = 1;
    // The size must be computed again after the version changes, since the earlier one belongs to
    // the shorter layout.
    EXPECT_EQ(c.box->updateSize(), c.total1);
    MemoryStream wide;
    EXPECT_TRUE(c.box->write(wide));
    EXPECT_EQ(static_cast<int64_t>(wide.bytes().size()), c.total1);
  }
}

TEST(Catalogue, MediaLanguage) {
  Mp4MediaHeaderBox mdhd;
  // A new box has the language "und". Each letter is stored less 0x60 in 5 bits: 21, 14 and 4 give
  // 21 * 1024 + 14 * 32 + 4 = 0x55C4.
  EXPECT_EQ(Written(mdhd), FullBox("mdhd", 0, 0, Fields().zeros(16).u16(0x55C4).u16(0)));
  // Letters read back from 0 (no language) write back as they were.
  const Bytes zero = FullBox("mdhd", 0, 0, Fields().zeros(20));
  MemoryStream s(zero);
  ASSERT_TRUE(mdhd.read(s));
  // Reading adds 0x60 to each 5-bit value, so a stored 0 becomes 0x60, which is no letter but
  // still writes back as 0.
  EXPECT_EQ(mdhd.language[0], 0x60);
  EXPECT_EQ(Written(mdhd), zero);
  // A character whose letter does not fit 5 bits cannot be written.
  for (uint8_t bad : {uint8_t('A'), uint8_t(0x80), uint8_t(0)}) {
    // Only values from 0x60 to 0x7F survive the subtraction: 'A' (0x41) and 0 fall below 0, and
    // 0x80 gives 32, one more than 5 bits hold. The other two letters stay valid, so the middle
    // one alone causes the refusal.
    mdhd.language[1] = bad;
    MemoryStream out;
    EXPECT_FALSE(mdhd.write(out)) << int(bad);
    EXPECT_EQ(mdhd.lastError, kMp4LengthOverflow);
  }
}

// A media box with the given children of mdia, stsd placed in minf/stbl.
Bytes MediaWith(const Bytes& beforeMinf, const Bytes& stsdContent, const Bytes& afterMinf = {}) {
  const Bytes minf = Box("minf", Box("stbl", FullBox("stsd", 0, 0, stsdContent)));
  // The position of hdlr matters: stsd needs the handler type while it is being read, so a handler
  // in afterMinf comes too late for it.
  return Box("mdia", Cat({beforeMinf, minf, afterMinf}));
}

TEST(Catalogue, ChecksOnReading) {
  // A complete entry that parses on its own. One case drops its first 8 bytes, size and type, to
  // wrap the same fields in a new mp4a box with an extra child.
  const Bytes mp4aEntry = Mp4a(1, 16, 8000, EsDescriptorBytes({1, 2}, 2, 3, 4));
  // An entry count of 0. The missing handler is reported even when there is no entry that would
  // need it.
  const Bytes noEntries = Fields().u32(0);
  // Cut boxes come in two kinds. If more bytes follow in the stream, the fields run past the box's
  // end and the error is kMp4BadEnd; if the stream stops there, it is kMp4ShortRead. Both mvhd
  // cases hold 90 of the 96 content bytes of version 0, and only the first has 16 bytes after it.
  // In the iloc cases the first byte holds the offset size in its upper half and the length size
  // in its lower half, so 0x34 means 3 and 4.
  struct {
    const char* name;
    Bytes bytes;
    // Chooses the factory: true for the ALS one, false for the base one.
    bool als;
    int32_t code;
  } cases[] = {
      {"stsd outside mdia", Box("stbl", FullBox("stsd", 0, 0, noEntries)), true, kMp4NoMediaHandler},
      {"stsd in stbl not in minf", Box("mdia", Box("stbl", FullBox("stsd", 0, 0, noEntries))), true,
       kMp4NoMediaHandler},
      {"mdia without hdlr", MediaWith(Mdhd(1), noEntries), true, kMp4NoMediaHandler},
      {"hdlr after minf", MediaWith({}, noEntries, Hdlr("soun")), true, kMp4NoMediaHandler},
      {"handler without entry class", MediaWith(Hdlr("text"), Cat({Fields().u32(1), Box("tx3g", Fields().zeros(8))})),
       true, kMp4NoEntryClass},
      {"entry of type 0", MediaWith(Hdlr("soun"), Cat({Fields().u32(1), Fields().u32(36).u32(0).zeros(28)})), false,
       kMp4EntryTypeZero},
      {"audio entry that is not mp4a", MediaWith(Hdlr("soun"), Cat({Fields().u32(1), Box("alac", Fields().zeros(28))})),
       true, kMp4TypeMismatch},
      {"mp4a with a box after esds",
       MediaWith(
           Hdlr("soun"),
           Cat({Fields().u32(1), Box("mp4a", Cat({Bytes(mp4aEntry.begin() + 8, mp4aEntry.end()), Box("free", {})}))})),
       true, kMp4BadEnd},
      {"stsd with fewer entries than counted", MediaWith(Hdlr("soun"), Cat({Fields().u32(2), mp4aEntry})), true,
       kMp4BadEnd},
      {"dref entry neither url nor urn", FullBox("dref", 0, 0, Cat({Fields().u32(1), Box("free", {})})), true,
       kMp4BadDataEntry},
      {"hdlr name without NUL", FullBox("hdlr", 0, 0, Fields().u32(0).cc("soun").zeros(12).u8('a')), true,
       kMp4StringNoNul},
      {"hdlr with bytes after the name", FullBox("hdlr", 0, 0, Fields().u32(0).cc("soun").zeros(12).u8(0).u8(0)), true,
       kMp4BadEnd},
      {"urn without location", FullBox("urn ", 0, 0, Fields().str("name")), true, kMp4StringNoNul},
      {"stz2 field size 5", FullBox("stz2", 0, 0, Fields().zeros(3).u8(5).u32(0)), true, kMp4BadFieldSize},
      {"track reference 0", Box("tref", Box("cdsc", Fields().u32(1).u32(0))), true, kMp4TrackIdZero},
      {"track reference cut", Cat({Box("cdsc", Fields().u32(1).u16(2)), Box("free", {})}), true, kMp4BadEnd},
      {"ftyp brand cut", Cat({Box("ftyp", Fields().u32(1).u32(2).u16(2)), Box("free", {})}), true, kMp4BadEnd},
      {"iloc offset size 3", FullBox("iloc", 0, 0, Fields().u8(0x34).u8(0).u16(0)), true, kMp4BadOffsetSize},
      {"iloc length size 5", FullBox("iloc", 0, 0, Fields().u8(0x45).u8(0).u16(0)), true, kMp4BadLengthSize},
      {"iloc base offset size 2", FullBox("iloc", 0, 0, Fields().u8(0x44).u8(0x20).u16(0)), true,
       kMp4BadBaseOffsetSize},
      {"iloc item without extents", FullBox("iloc", 0, 0, Fields().u8(0x44).u8(0).u16(1).u16(1).u16(0).u16(0)), true,
       kMp4NoExtents},
      {"stts entries beyond the box", FullBox("stts", 0, 0, Fields().u32(2).u32(1).u32(1)), true, kMp4BadEnd},
      {"mvhd cut short", Cat({FullBox("mvhd", 0, 0, Fields().zeros(90)), Fields().zeros(16)}), true, kMp4BadEnd},
      {"mvhd at the end of the file", FullBox("mvhd", 0, 0, Fields().zeros(90)), true, kMp4ShortRead},
      {"data record with MIME text without NUL", FullBox("data", 0, 0, Fields().u8(0xF0).u16(0).u16(0).u16(0).u8('a')),
       true, kMp4StringNoNul},
      {"data record cut", FullBox("data", 0, 0, Fields().u8(0x10).u16(0)), true, kMp4ShortRead},
  };
  for (const auto& c : cases) {
    // All cases share one EXPECT, so the trace is what names the failing one.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseError(c.bytes, c.als), c.code);
  }
}

TEST(Catalogue, ChecksOnWriting) {
  Mp4ItemLocationBox iloc;
  iloc.offset_size = 4;
  iloc.length_size = 4;
  iloc.items.resize(1);
  // The offset is 2^32, one more than 4 bytes can hold. Width 8 below makes it fit, which leaves
  // the base offset width as the next error.
  iloc.items[0].extents = {{0x100000000ull, 1}};
  MemoryStream out;
  EXPECT_FALSE(iloc.write(out));
  EXPECT_EQ(iloc.lastError, kMp4LengthOverflow);
  iloc.offset_size = 8;
  iloc.base_offset_size = 2;
  EXPECT_FALSE(iloc.write(out));
  EXPECT_EQ(iloc.lastError, kMp4BadBaseOffsetSize);
  iloc.base_offset_size = 0;
  // 65536 items are one more than the 16-bit count can hold.
  iloc.items.resize(0x10000);
  EXPECT_FALSE(iloc.write(out));
  EXPECT_EQ(iloc.lastError, kMp4TooManyEntries);

  Mp4ItemInfoBox iinf;
  // The entries only have to be boxes, as it is their number that counts. Here updateSize already
  // refuses, returning -1, so no write is needed to see the error.
  for (int i = 0; i < 0x10000; ++i) iinf.entries.append(std::make_unique<Mp4PrimaryItemBox>());
  EXPECT_EQ(iinf.updateSize(), -1);
  EXPECT_EQ(iinf.lastError, kMp4TooManyEntries);

  Mp4CompactSampleSizeBox stz2;
  stz2.field_size = 4;
  // Field size 4 stores values up to 15, so the second entry is the one that fails. Width 12 is
  // refused as a width, whatever the entries are.
  stz2.entry_size = {15, 16};
  EXPECT_FALSE(stz2.write(out));
  EXPECT_EQ(stz2.lastError, kMp4LengthOverflow);
  stz2.field_size = 12;
  EXPECT_FALSE(stz2.write(out));
  EXPECT_EQ(stz2.lastError, kMp4BadFieldSize);

  OafiDataBox data;
  // The file type takes the upper 4 bits of a byte, so 15 is the largest and is written as 0xF0.
  data.record.file_type = 16;
  EXPECT_FALSE(data.write(out));
  EXPECT_EQ(data.lastError, kMp4LengthOverflow);
  data.record.file_type = 15;  // MIME text written as one NUL when empty
  EXPECT_EQ(Written(data), FullBox("data", 0, 0, Fields().u8(0xF0).zeros(6).u8(0)));
  EXPECT_EQ(data.updateSize(), 12 + 8);
}

TEST(Catalogue, TableExpansions) {
  Mp4TimeToSampleBox stts(box::kStts);
  stts.entries = {{3, 4096}, {1, 1000}};
  std::vector<uint32_t> v;
  // The second argument limits the number of samples. It is inclusive: 3 + 1 samples pass with 4
  // and fail with 3.
  ASSERT_TRUE(stts.expandDurations(v, 4));
  EXPECT_EQ(v, (std::vector<uint32_t>{4096, 4096, 4096, 1000}));
  EXPECT_FALSE(stts.expandDurations(v, 3));
  EXPECT_EQ(stts.lastError, kMp4LengthOverflow);
  stts.entries = {{0xFFFFFFFF, 1}, {0xFFFFFFFF, 1}};  // 8 bytes of file, 2^33 samples
  // The limit has to stop this before the vector is filled, or a few bytes of table would ask for
  // gigabytes of memory.
  EXPECT_FALSE(stts.expandDurations(v, 1u << 20));

  Mp4SampleSizeBox stsz;
  stsz.sample_size = 7;
  stsz.sample_count = 3;
  ASSERT_TRUE(stsz.expandSizes(v, 3));
  EXPECT_EQ(v, (std::vector<uint32_t>{7, 7, 7}));
  stsz.sample_count = 0xFFFFFFFF;
  // The limit holds for the common size too, where the count alone decides the length and no
  // entries back it.
  EXPECT_FALSE(stsz.expandSizes(v, 1u << 20));
  stsz.sample_size = 0;
  stsz.entry_size = {5, 6};
  // With sample_size 0 the entries alone are expanded. sample_count is still 0xFFFFFFFF here and
  // changes nothing, so two entries pass a limit of 2.
  ASSERT_TRUE(stsz.expandSizes(v, 2));
  EXPECT_EQ(v, (std::vector<uint32_t>{5, 6}));

  Mp4CompactSampleSizeBox stz2;
  stz2.entry_size = {1, 2, 3};
  // v still holds the sizes from the last expansion; the result must replace them and not be
  // appended.
  ASSERT_TRUE(stz2.expandSizes(v, 3));
  EXPECT_EQ(v, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_FALSE(stz2.expandSizes(v, 2));

  Mp4ChunkOffsetBox stco;
  stco.chunk_offset = {8, 0xFFFFFFFF};
  std::vector<uint64_t> o;
  // Both offset boxes expand into 64-bit values, so callers need not know which one the file has.
  // The 2^40 below would be lost in 32 bits.
  ASSERT_TRUE(stco.expandOffsets(o));
  EXPECT_EQ(o, (std::vector<uint64_t>{8, 0xFFFFFFFF}));
  Mp4ChunkLargeOffsetBox co64;
  co64.chunk_offset = {1ull << 40};
  ASSERT_TRUE(co64.expandOffsets(o));
  EXPECT_EQ(o, (std::vector<uint64_t>{1ull << 40}));

  // Entries are first chunk, samples per chunk and description index. A run lasts until the next
  // entry's first chunk, and the result ends at the last one. In the fifth case chunks 1 and 2 get
  // 4, the entry for chunk 3 is followed by a lower chunk and covers nothing, and the entry for
  // chunk 2 fills only 3 and 4 with 9, because 2 is already set. In the last case chunk 0 has no
  // place, so its run starts at chunk 1.
  struct {
    std::vector<Mp4SampleToChunkEntry> entries;
    std::vector<uint32_t> expanded;
  } stscCases[] = {
      {{{1, 2, 1}, {3, 1, 1}}, {2, 2, 1}},  // the reader repeats the last value for chunk 4
      {{{2, 5, 1}}, {0, 5}},                // chunks before the first entry get 0
      {{{1, 1, 1}}, {1}},
      {{}, {}},
      {{{1, 4, 1}, {3, 3, 1}, {2, 9, 1}, {5, 7, 1}}, {4, 4, 9, 9, 7}},  // going back covers nothing filled
      {{{0, 4, 1}, {2, 3, 1}}, {4, 3}},
  };
  for (const auto& c : stscCases) {
    Mp4SampleToChunkBox stsc;
    stsc.entries = c.entries;
    ASSERT_TRUE(stsc.expandSamplesPerChunk(v, 100));
    EXPECT_EQ(v, c.expanded);
  }
  Mp4SampleToChunkBox big;
  // One entry can name a chunk far beyond the limit, and the gap before it would have to be filled
  // with zeros.
  big.entries = {{0xFFFFFFFF, 1, 1}};
  EXPECT_FALSE(big.expandSamplesPerChunk(v, 1000));
  EXPECT_EQ(big.lastError, kMp4LengthOverflow);
}

TEST(Catalogue, FieldHelpers) {
  int32_t error = 0;
  MemoryStream s(Fields().u32(0x11223344).u32(0x55667788));
  uint64_t v = 0;
  EXPECT_FALSE(Mp4ReadSized(s, 3, v, error));
  EXPECT_EQ(error, kMp4BadValueWidth);
  ASSERT_TRUE(Mp4ReadSized(s, 0, v, error));
  EXPECT_EQ(v, 0u);
  // The refused width 3 and the width 0 took no bytes, so this still reads the first word, highest
  // byte first. Only 4 bytes are then left for the 8-byte read.
  ASSERT_TRUE(Mp4ReadSized(s, 4, v, error));
  EXPECT_EQ(v, 0x11223344u);
  EXPECT_FALSE(Mp4ReadSized(s, 8, v, error));
  EXPECT_EQ(error, kMp4ShortRead);

  std::string text;
  MemoryStream t(Fields().str("abc"));
  EXPECT_FALSE(Mp4ReadString(t, int64_t(1) << 32, text, error));
  EXPECT_EQ(error, kMp4StringTooLong);
  // The three bytes allowed are just the letters; the NUL is the fourth byte, outside the limit.
  EXPECT_FALSE(Mp4ReadString(t, 3, text, error));
  EXPECT_EQ(error, kMp4StringNoNul);
  // Failed reads may have moved the position, so the next one starts over.
  ASSERT_TRUE(t.seek(0, kSeekStart));
  ASSERT_TRUE(Mp4ReadString(t, 100, text, error));
  EXPECT_EQ(text, "abc");
  // A limit of 100 in a 4-byte stream is no error, since reading stops at the NUL. The position is
  // just behind it, with the NUL consumed.
  EXPECT_EQ(t.tell(), 4);
}

}  // namespace
