// Object descriptors: the expandable size field, each descriptor class read
// and written back, the writer's values, and the checks.
#include <gtest/gtest.h>

#include "box_fixtures.h"
#include "cli/capture.h"
#include "memory_stream.h"
#include "mp4/als_box_factory.h"
#include "mp4/decoder_config.h"
#include "mp4/descriptor_boxes.h"
#include "mp4/mp4_errors.h"
#include "mp4/mp4_warnings.h"

namespace {

// Pins the byte form of MPEG-4 descriptors: a tag byte, a size in 7-bit groups, then content that
// may nest further descriptors. The size functions come first because descriptor headers are built
// on them. Later tests push byte tables through read, write and updateSize, or set fields and call
// updateSize before write, since an outer header carries the size of what it encloses. Refusals
// are checked by return value and by the code left in lastError. Each test builds its own streams
// and objects, so none depends on another having run.
TEST(ExpandableSize, FewestBytesOnWriting) {
  struct {
    uint32_t value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
      {0x10000000, {0x81, 0x80, 0x80, 0x80, 0x00}},
      {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  // Groups go highest first, and each byte but the last has 0x80 set. So 128 is group 1 then group
  // 0, giving 81 00, while 0xFFFFFFFF needs five groups with only 4 bits in the first, giving 8F
  // FF FF FF 7F.
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandableSizeBytes(c.value), static_cast<int>(c.bytes.size())) << c.value;
    MemoryStream out;
    ASSERT_TRUE(WriteExpandableSize(out, c.value, ExpandableSizeBytes(c.value)));
    EXPECT_EQ(out.bytes(), c.bytes) << c.value;
    MemoryStream in(c.bytes);
    uint32_t v = 0;
    int64_t n = 0;
    int32_t error = 0;
    ASSERT_TRUE(ReadExpandableSize(in, 100, v, n, error));
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(n, static_cast<int64_t>(c.bytes.size()));
  }
}

// Leading 0x80 bytes are zero groups, so a long field is fine: seven bytes ending in 01 still read
// as 1. What is limited is the value: 90 80 80 80 00 means 16 << 28 = 2^32, one more than uint32_t
// holds. A stream that ends on a byte with 0x80 set is a short read, not a bad length.
TEST(ExpandableSize, ReadingAcceptsLeadingGroupsAndRefusesOverflow) {
  struct {
    Bytes bytes;
    bool ok;
    uint32_t value;
    int32_t code;
  } cases[] = {
      {{0x80, 0x80, 0x80, 0x05}, true, 5, 0},
      {{0x80, 0x7F}, true, 127, 0},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, true, 1, 0},
      {{0x90, 0x80, 0x80, 0x80, 0x00}, false, 0, kDescBadLength},  // would need 33 bits
      {{0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, false, 0, kDescBadLength},
      {{0x81, 0x80}, false, 0, kMp4ShortRead},
  };
  for (const auto& c : cases) {
    MemoryStream in(c.bytes);
    uint32_t v = 0;
    int64_t n = 0;
    int32_t error = 0;
    EXPECT_EQ(ReadExpandableSize(in, 100, v, n, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    } else {
      EXPECT_EQ(error, c.code);
    }
  }
  // Not beyond the bytes allowed.
  MemoryStream in(Bytes{0x80, 0x80, 0x01});
  uint32_t v = 0;
  int64_t n = 0;
  int32_t error = 0;
  // Both allowed bytes carry the continuation bit. The byte that would end the field is in the
  // stream, so the refusal comes from the limit of 2 and not from running out of data.
  EXPECT_FALSE(ReadExpandableSize(in, 2, v, n, error));
  EXPECT_EQ(error, kDescBadLength);
}

// setContentSize returns the whole descriptor: one tag byte, the size field and the content. For
// 128 that is 1 + 2 + 128 = 131. A content of 2^32 has no 32-bit size, so the result is -1 and
// lastError is set.
TEST(ExpandableSize, SizingCountsTheSizeField) {
  DecoderSpecificInfo d;
  struct {
    int64_t content;
    int64_t total;
  } cases[] = {{0, 2}, {127, 129}, {128, 131}, {0x0FFFFFFF, 0x0FFFFFFF + 5}, {0x10000000, 0x10000000 + 6}};
  for (const auto& c : cases) EXPECT_EQ(d.setContentSize(c.content), c.total);
  EXPECT_EQ(d.setContentSize(int64_t(1) << 32), -1);
  EXPECT_EQ(d.lastError, kDescSizeOverflow);
  // A field read wider than needed keeps its width.
  MemoryStream in(Desc(5, Fields().u8(1), 4));
  ASSERT_TRUE(d.read(in));
  // Desc was given a 4-byte size field, so the total is 1 + 4 + 1 = 6. Setting sizeFieldBytes to 0
  // drops the remembered width and updateSize goes back to the shortest form, 1 + 1 + 1 = 3.
  EXPECT_EQ(d.updateSize(), 6);
  d.sizeFieldBytes = 0;
  EXPECT_EQ(d.updateSize(), 3);
}

// The leading 0 means nothing is predefined, so the fields are spelled out. Flag 0x01 brings in
// the eight bytes of 48000, 1 and 2; with 0x04 clear, two start time stamps close the descriptor.
// They are 20 bits long, as u8(20) says, and each is rounded up to 3 bytes.
Bytes SlFull() {
  return Desc(0x06, Fields()
                        .u8(0)
                        .u8(0x01)
                        .u32(90000)
                        .u32(0)
                        .u8(20)
                        .u8(0)
                        .u8(32)
                        .u8(0)
                        .u16(0xF003)
                        .u32(48000)
                        .u16(1)
                        .u16(2)
                        .u24(0x0ABCDE)
                        .u24(0x012345));
}

TEST(Descriptors, EveryClassWritesBackItsBytes) {
  const Bytes dsi = Desc(0x05, Fields().u8(0xF8).u8(0x9E).u8(0x01));
  // The first u32 packs several fields: 0x17 is stream type 5 shifted left by two, plus the
  // upstream bit 0x02 and the reserved bit 0x01. The low 24 bits are the buffer size, 0x123456.
  const Bytes config = Desc(0x04, Cat({Fields().u8(0x40).u32(0x17123456).u32(10).u32(9), dsi}));
  // In the ES_Descriptor rows the third content byte holds flags above a 5-bit priority. 0x1F is
  // priority 31 with no optional field; 0xA0 sets 0x80 and 0x20, which bring in the u16 values 2
  // and 3.
  struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"ObjectDescriptor", Desc(0x01, Fields().u16(0x005F))},
      {"InitialObjectDescriptor", Desc(0x02, Fields().u16(0x005F).u8(1).u8(2).u8(3).u8(4).u8(5))},
      {"ES_Descriptor", Desc(0x03, Cat({Fields().u16(1).u8(0x1F), config, Desc(0x06, Fields().u8(2))}))},
      {"ES_Descriptor with dependency and OCR stream",
       Desc(0x03, Cat({Fields().u16(1).u8(0xA0).u16(2).u16(3), config, SlFull()}))},
      {"DecoderConfigDescriptor", config},
      {"DecoderSpecificInfo", dsi},
      {"empty DecoderSpecificInfo", Desc(0x05, {})},
      {"SLConfigDescriptor predefined", Desc(0x06, Fields().u8(2))},
      {"SLConfigDescriptor in full", SlFull()},
      {"SLConfigDescriptor with time stamps", Desc(0x06, Fields().u8(0).u8(0x04).zeros(8).u8(64).zeros(3).u16(3))},
      {"ES_ID_Inc", Desc(0x0E, Fields().u32(7))},
      {"MP4_IOD", Desc(0x10, Cat({Fields().u16(0x004F).u8(0xFF).u8(0xFF).u8(0xFE).u8(0xFF).u8(0xFF),
                                  Desc(0x0E, Fields().u32(1)), Desc(0x0E, Fields().u32(2))}))},
      {"MP4_IOD without ES_ID_Inc", Desc(0x10, Fields().u16(0x005F).zeros(5))},
  };
  AlsBoxFactory f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Mp4Descriptor> d = f.createDescriptor(c.bytes[0]);
    ASSERT_TRUE(d);
    MemoryStream in(c.bytes);
    ASSERT_TRUE(d->read(in)) << d->lastError;
    MemoryStream out;
    // Writing comes before updateSize, so it relies only on the sizes kept from reading. The later
    // updateSize must then arrive at the same total.
    ASSERT_TRUE(d->write(out));
    EXPECT_EQ(out.bytes(), c.bytes);
    EXPECT_EQ(d->updateSize(), static_cast<int64_t>(c.bytes.size()));
  }
  Mp4BoxFactory base;
  EXPECT_TRUE(base.createDescriptor(1));
  EXPECT_TRUE(base.createDescriptor(2));
  // Tag 3 is known to the ALS factory, as the table above shows, but not to the base one. A tag
  // without a class gives a null pointer.
  EXPECT_FALSE(base.createDescriptor(3));
  EXPECT_FALSE(f.createDescriptor(7));
}

TEST(Descriptors, WriterValues) {
  // iods of an ALS file.
  ObjectDescriptorBox iods;
  Mp4InitialObjectDescriptor& od = iods.objectDescriptor;
  od.ObjectDescriptorID = 1;
  od.audioProfileLevelIndication = 0xFE;
  od.esIdIncs.resize(1);
  od.esIdIncs[0].Track_ID = 1;
  // 12 bytes are the box header with version and flags. The other 15 are tag and size (2), the ID
  // word (2), five profile bytes and one 6-byte ES_ID_Inc.
  ASSERT_EQ(iods.updateSize(), 12 + 15);
  MemoryStream out;
  ASSERT_TRUE(iods.write(out));
  // ID 1 sits above six low bits, so 1 << 6 with the four reserved bits set gives 0x004F. The
  // profile bytes not assigned above come out as 0xFF, and the audio one is third.
  EXPECT_EQ(Bytes(out.bytes().begin() + 12, out.bytes().end()),
            (Bytes{0x10, 0x0D, 0x00, 0x4F, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x0E, 0x04, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(out.bytes(), fixture::Iods());

  // esds of an ALS file.
  EsDescriptorBox esds;
  DecoderConfigDescriptor& dc = esds.esDescriptor.decConfigDescr;
  dc.objectTypeIndication = descriptor::kObjectTypeAudio;
  dc.streamType = descriptor::kStreamTypeAudio;
  dc.bufferSizeDB = 0x012345;
  dc.maxBitrate = dc.avgBitrate = 375000;
  dc.decSpecificInfo.data = {0xF8, 0x9E, 0x01, 0x77, 0x00, 0x00};
  esds.esDescriptor.slConfigDescr.predefined = 2;
  ASSERT_GT(esds.updateSize(), 0);
  EXPECT_EQ(esds.esDescriptor.slConfigDescr.totalSize(), 3);
  MemoryStream e;
  ASSERT_TRUE(esds.write(e));
  const Bytes& b = e.bytes();
  // After the 12-byte box header come the ES header (2), its ID and flags (3), the config header
  // (2) and fixed fields (13), the specific info (2 + 6) and the SL part (3). The sizes checked
  // below follow from this: 13 + 8 = 21, and 3 + 23 + 3 = 29.
  ASSERT_EQ(b.size(), 12u + 2 + 3 + 2 + 13 + 8 + 3);
  EXPECT_EQ(Bytes(b.begin() + 12, b.begin() + 17), (Bytes{0x03, 29, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Bytes(b.begin() + 17, b.begin() + 23), (Bytes{0x04, 21, 0x40, 0x15, 0x01, 0x23}));
  EXPECT_EQ(Bytes(b.end() - 3, b.end()), (Bytes{0x06, 0x01, 0x02}));
  EXPECT_EQ(b, FullBox("esds", 0, 0, fixture::EsDescriptorBytes(dc.decSpecificInfo.data, 0x012345, 375000, 375000)));
}

TEST(Descriptors, BufferSizeWarning) {
  uint32_t fitted = 0;
  // 0x1000005 is 2^24 + 5, so 5 is left once the value is cut to 24 bits. The warning prints the
  // value from before the cut. 0xFFFFFF is the largest value that passes silently.
  EXPECT_EQ(Capture([&](std::FILE* f) { fitted = FitBufferSizeDB(0x1000005, f); }),
            "***** WARNING: bufferSizeDB exceeds 24-bit range (16777221) *****\n");
  EXPECT_EQ(fitted, 5u);
  EXPECT_EQ(Capture([&](std::FILE* f) { fitted = FitBufferSizeDB(0xFFFFFF, f); }), "");
  EXPECT_EQ(fitted, 0xFFFFFFu);
  EXPECT_EQ(Capture([](std::FILE* f) { WarnRauSizeStripped(f); }),
            "***** WARNING: Random access is enabled, but RAU size information has been stripped. *****\n");
}

TEST(Descriptors, ChecksOnReading) {
  const Bytes dsi = Desc(0x05, Fields().u8(1));
  const Bytes config = Desc(0x04, Cat({Fields().u8(0x40).u32(0x15000000).u32(0).u32(0), dsi}));
  const Bytes sl = Desc(0x06, Fields().u8(2));
  struct {
    const char* name;
    Bytes bytes;
    int32_t code;
  } cases[] = {
      {"third descriptor in ES_Descriptor", Desc(0x03, Cat({Fields().u16(0).u8(0), config, sl, Desc(0x0A, {})})),
       kDescBadLength},
      {"members in the wrong order", Desc(0x03, Cat({Fields().u16(0).u8(0), sl, config})), kDescBadTag},
      {"no SLConfigDescriptor", Desc(0x03, Cat({Fields().u16(0).u8(0), config})), kDescBadLength},
      {"URL in ES_Descriptor", Desc(0x03, Cat({Fields().u16(0).u8(0x40).u8(1).u8('u'), config, sl})),
       kDescUrlUnsupported},
      {"DecoderConfigDescriptor without DecoderSpecificInfo",
       Desc(0x03, Cat({Fields().u16(0).u8(0), Desc(0x04, Fields().u8(0x40).zeros(12)), sl})), kDescBadLength},
      {"DecoderSpecificInfo longer than its descriptor",
       Desc(0x03,
            Cat({Fields().u16(0).u8(0), Desc(0x04, Cat({Fields().u8(0x40).zeros(12), Fields().u8(5).u8(100)})), sl})),
       kDescBadLength},
      {"SL time stamps longer than 64 bits",
       Desc(0x03, Cat({Fields().u16(0).u8(0), config, Desc(0x06, Fields().u8(0).u8(0).zeros(8).u8(65).zeros(5))})),
       kDescBadLength},
      {"SL content left over", Desc(0x03, Cat({Fields().u16(0).u8(0), config, Desc(0x06, Fields().u8(2).u8(0))})),
       kDescBadLength},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 'esds' box takes the descriptor's code.
    EsDescriptorBox esds;
    // The 200 zero bytes behind the box keep the stream from running out. A specific info claiming
    // 100 bytes could be read from them, so kDescBadLength shows that the enclosing size is what
    // stops it.
    MemoryStream in(Cat({FullBox("esds", 0, 0, c.bytes), Fields().zeros(200)}));
    EXPECT_FALSE(esds.read(in));
    EXPECT_EQ(esds.lastError, c.code);
    EXPECT_EQ(esds.esDescriptor.lastError, c.code);
  }
}

// In the ID word 0x007F is 0x005F with the URL bit 0x20 added. The row with ES_ID_Inc past the end
// has its four bytes right behind the MP4_IOD, so it must fail on length; the cut one has no bytes
// left and is a short read.
TEST(Descriptors, ObjectDescriptorChecks) {
  struct {
    const char* name;
    Bytes bytes;
    int32_t code;
  } cases[] = {
      {"URL in MP4_IOD", Desc(0x10, Fields().u16(0x007F).zeros(5)), kDescUrlUnsupported},
      {"other tag in MP4_IOD", Desc(0x10, Cat({Fields().u16(0x005F).zeros(5), Desc(0x03, Fields().u32(1))})),
       kDescBadTag},
      {"ES_ID_Inc past the end of MP4_IOD",
       Cat({Desc(0x10, Cat({Fields().u16(0x005F).zeros(5), Fields().u8(0x0E).u8(4)})), Fields().u32(1)}),
       kDescBadLength},
      {"ES_ID_Inc of 5 bytes", Desc(0x10, Cat({Fields().u16(0x005F).zeros(5), Desc(0x0E, Fields().u32(1).u8(0))})),
       kDescBadLength},
      {"cut MP4_IOD", Fields().u8(0x10).u8(7).u16(0x005F), kMp4ShortRead},
      {"wrong tag", Desc(0x02, Fields().u16(0x005F).zeros(5)), kDescBadTag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mp4InitialObjectDescriptor d;
    MemoryStream in(c.bytes);
    EXPECT_FALSE(d.read(in));
    EXPECT_EQ(d.lastError, c.code);
  }
  ObjectDescriptor od;
  MemoryStream in(Desc(0x01, Fields().u16(0x007F)));
  EXPECT_FALSE(od.read(in));
  EXPECT_EQ(od.lastError, kDescUrlUnsupported);
  InitialObjectDescriptor iod;
  MemoryStream in2(Desc(0x02, Fields().u16(0x007F).zeros(5)));
  EXPECT_FALSE(iod.read(in2));
  EXPECT_EQ(iod.lastError, kDescUrlUnsupported);
}

TEST(Descriptors, ChecksOnWriting) {
  MemoryStream out;
  ObjectDescriptor od;
  od.URL_Flag = true;
  EXPECT_FALSE(od.write(out));
  EXPECT_EQ(od.lastError, kDescUrlUnsupported);
  Mp4InitialObjectDescriptor iod;
  iod.URL_Flag = true;
  EXPECT_FALSE(iod.write(out));
  EXPECT_EQ(iod.lastError, kDescUrlUnsupported);
  EsDescriptorBox esds;
  esds.esDescriptor.URL_Flag = true;
  EXPECT_FALSE(esds.write(out));
  EXPECT_EQ(esds.lastError, kDescUrlUnsupported);
  // The three refused writes share one stream. The object descriptors must leave nothing in it,
  // while the box may have written its 12-byte header before its descriptor was refused.
  EXPECT_TRUE(out.bytes().empty() || out.bytes().size() == 12u);

  EsDescriptorBox sized;
  ASSERT_GT(sized.updateSize(), 0);
  // The limit moves through each byte count short of the full size, so the failure lands in turn
  // on the box header, the nested headers and the fields. Each must be reported as a short write
  // by the box itself.
  for (int64_t n = 0; n < sized.totalSize(); ++n) {
    MemoryStream cut;
    cut.failWritesAfter(n);
    EXPECT_FALSE(sized.write(cut));
    EXPECT_EQ(sized.lastError, kMp4ShortWrite);
  }
}

TEST(Descriptors, SizeBeyondTheEnclosingBoxIsRefusedBeforeReading) {
  // A DecoderSpecificInfo that claims 4 GB inside descriptors of a few bytes.
  const Bytes bigInfo = Fields().u8(0x05).u8(0x8F).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x7F);
  const Bytes es = Desc(0x03, Cat({Fields().u16(0).u8(0), Desc(0x04, Cat({Fields().u8(0x40).zeros(12), bigInfo})),
                                   Desc(0x06, Fields().u8(2))}));
  EsDescriptorBox esds;
  MemoryStream in(Cat({FullBox("esds", 0, 0, es), Bytes(1000, 0)}));
  EXPECT_FALSE(esds.read(in));
  EXPECT_EQ(esds.lastError, kDescBadLength);
  // Empty data shows that the claimed size was compared with the enclosing descriptor before any
  // content was stored.
  EXPECT_TRUE(esds.esDescriptor.decConfigDescr.decSpecificInfo.data.empty());
}

}  // namespace
