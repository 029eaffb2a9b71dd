// Every box and descriptor parses and writes back to the same bytes: a table
// of files made from fixtures, each parsed whole, written back as parsed and
// written again after updateSize.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "box_fixtures.h"
#include "io/byte_stream.h"
#include "io/temp_dir.h"
#include "memory_stream.h"
#include "mp4/als_box_factory.h"
#include "mp4/box_file.h"

namespace {

using namespace fixture;

// Builds small MP4 files from box fixtures and checks that parsing and writing lose nothing. The
// builder functions return file images, Cases pairs each with a factory and an expected outcome,
// and one test runs them all through ParseBoxFile, WriteAll and updateSize. Order matters there:
// the first write uses the sizes as parsed, the second the sizes updateSize worked out, so an
// error in either shows up separately. A last test repeats the plain round trip with real file
// streams in place of memory. The user type below is shared by the uuid boxes.
const uint8_t kUser[16] = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Version 1 headers store times and durations in 64 bits. Values such as 0x100000000 do not fit in
// 32, so a field cut to the version 0 width would come back changed. The time scale stays a u32
// between them.
Bytes VersionOneHeaders() {
  const Bytes mvhd =
      FullBox("mvhd", 1, 0,
              Fields().u64(0x100000000ull).u64(0x100000001ull).u32(96000).u64(0x123456789ull).raw(MovieFields(2)));
  const Bytes tkhd = FullBox("tkhd", 1, 7,
                             Fields()
                                 .u64(5)
                                 .u64(6)
                                 .u32(1)
                                 .u32(0)
                                 .u64(0x100000000ull)
                                 .zeros(8)
                                 .u16(1)
                                 .u16(2)
                                 .u16(0)
                                 .u16(0)
                                 .raw(Matrix())
                                 .u32(320 << 16)
                                 .u32(240 << 16));
  const Bytes mdhd = FullBox("mdhd", 1, 0, Fields().u64(5).u64(6).u32(96000).u64(0x100000000ull).u16(0x15C7).u16(0));
  return Box("moov", Cat({mvhd, Box("trak", Cat({tkhd, Box("mdia", mdhd)}))}));
}

// Two boxes have 16-byte headers though their content is tiny, one at the top level and one inside
// moov. When updateSize shortens the inner one, moov has to shrink by the same 8 bytes. The uuid
// boxes cover a user type with content and one without.
Bytes LargeAndUuidBoxes() {
  return Cat({LargeBox("free", Fields().u32(7)), UuidBox(kUser, Fields().str("private")),
              Box("moov", Cat({LargeBox("udta", Box("cprt", Fields().u32(0).str("x"))), UuidBox(kUser, {})}))});
}

// Types without a class of their own must keep their content as raw bytes, at the top level and
// inside a container. The empty boxes are a bare 8-byte header, so a content length of zero must
// not be taken for an error.
Bytes UnknownBoxes() {
  return Cat({Box("wxyz", Fields().u32(1).u32(2)),
              Box("moov", Cat({Box("abcd", {}), Box("udta", Box("©nam", Fields().str("song")))})),
              Box("skip", Fields().zeros(3)), Box("mdat", {}), Box("free", {})});
}

Bytes VideoAndHintTracks() {
  // The fixed fields of a visual sample entry take 78 bytes, and the avcC child starts right after
  // them. A field read at the wrong width would shift the child's header and break the parse.
  const Bytes avc1 = Box("avc1", Cat({Fields()
                                          .zeros(6)
                                          .u16(1)
                                          .zeros(16)
                                          .u16(320)
                                          .u16(240)
                                          .u32(0x00480000)
                                          .u32(0x00480000)
                                          .u32(0)
                                          .u16(1)
                                          .raw(Bytes(32, 'c'))
                                          .u16(0x18)
                                          .u16(0xFFFF),
                                      Box("avcC", Fields().u8(1).u8(0x64))}));
  const Bytes vmhd = FullBox("vmhd", 0, 1, Fields().u16(0).u16(1).u16(2).u16(3));
  // The handler type goes in through Mdia because an stsd can only be read once its media handler
  // is known; outside mdia it fails with kMp4NoMediaHandler.
  const Bytes video = Box("trak", Mdia("vide", vmhd, Box("stbl", FullBox("stsd", 0, 0, Cat({Fields().u32(1), avc1})))));
  const Bytes rtp =
      Box("rtp ", Cat({Fields().zeros(6).u16(1).u16(1).u16(1).u32(1400), Box("tims", Fields().u32(90000))}));
  const Bytes hmhd = FullBox("hmhd", 0, 0, Fields().u16(1400).u16(700).u32(64000).u32(32000));
  // A tref child has no count field: the number of track IDs follows from the box size, one for
  // hint and two for cdsc here.
  const Bytes hint =
      Box("trak", Cat({Box("tref", Cat({Box("hint", Fields().u32(1)), Box("cdsc", Fields().u32(1).u32(3))})),
                       Mdia("hint", hmhd, Box("stbl", FullBox("stsd", 0, 0, Cat({Fields().u32(1), rtp}))))}));
  // This mdia has no hdlr, which is fine because there is no stsd below it to need one.
  const Bytes nmhd = Box("trak", Box("mdia", Box("minf", FullBox("nmhd", 0, 0, {}))));
  return Box("moov", Cat({video, hint, nmhd}));
}

// With 4-bit sizes two samples share a byte, so five samples 1 to 5 are 12 34 50 and the last low
// half is padding. The 8 and 16-bit rows include the largest value of their width. In stsz a
// nonzero common size means no table follows, so 12 samples of 4000 take no entries.
Bytes SampleTables() {
  return Cat({FullBox("stz2", 0, 0, Fields().zeros(3).u8(4).u32(5).u8(0x12).u8(0x34).u8(0x50)),
              FullBox("stz2", 0, 0, Fields().zeros(3).u8(8).u32(3).u8(1).u8(2).u8(255)),
              FullBox("stz2", 0, 0, Fields().zeros(3).u8(16).u32(2).u16(4000).u16(65535)),
              FullBox("stsz", 0, 0, Fields().u32(4000).u32(12)), FullBox("stsz", 0, 0, Fields().u32(0).u32(0)),
              FullBox("ctts", 0, 0, Fields().u32(2).u32(3).u32(0).u32(1).u32(1024)),
              FullBox("co64", 0, 0, Fields().u32(2).u64(0x100000000ull).u64(0x1FFFFFFFFull)),
              FullBox("stsc", 0, 0, Fields().u32(2).u32(1).u32(2).u32(1).u32(3).u32(1).u32(1)),
              FullBox("stts", 0, 0, Fields().u32(0)), FullBox("stco", 0, 0, Fields().u32(0))});
}

// Plain Box is used here, so version and flags are simply the first four content bytes. The point
// is the nesting: inner boxes must stay under their own parent when written back.
Bytes FragmentsAndEdits() {
  return Cat(
      {Box("moov", Cat({Box("mvex", Box("trex", Fields().zeros(24))), Box("edts", Box("elst", Fields().zeros(8)))})),
       Box("moof", Cat({Box("mfhd", Fields().u32(0).u32(1)), Box("traf", Box("tfhd", Fields().u32(0).u32(1)))})),
       Box("mfra", Box("mfro", Fields().u32(0).u32(16)))});
}

Bytes MetaItems() {
  // The encoding string of a version 0 infe may be missing: the first entry ends after its type,
  // the second adds gzip. The two forms must stay distinct, or a byte would be added or lost. In
  // the version 1 entry u8(2) counts the group IDs 7 and 8.
  const Bytes iinf =
      FullBox("iinf", 0, 0,
              Cat({Fields().u16(3), FullBox("infe", 0, 0, Fields().u16(1).u16(0).str("header").str("audio/wav")),
                   FullBox("infe", 0, 0, Fields().u16(2).u16(0).str("").str("text/plain").str("gzip")),
                   FullBox("infe", 1, 0,
                           Fields()
                               .u16(3)
                               .u16(1)
                               .str("n")
                               .str("t")
                               .str("e")
                               .str("loc")
                               .str("md5")
                               .u32(100)
                               .u32(90)
                               .u8(2)
                               .u32(7)
                               .u32(8))}));
  // The two size bytes hold widths in their halves: offsets 8 bytes, lengths 0, base offsets 8. An
  // extent is therefore just one u64, and the first item has base 2^40 with extents at 5 and 6.
  const Bytes iloc = FullBox("iloc", 0, 0,
                             Fields()
                                 .u8(0x80)
                                 .u8(0x80)
                                 .u16(2)
                                 .u16(1)
                                 .u16(0)
                                 .u64(1ull << 40)
                                 .u16(2)
                                 .u64(5)
                                 .u64(6)
                                 .u16(2)
                                 .u16(1)
                                 .u64(0)
                                 .u16(1)
                                 .u64(9));
  // With widths of zero the two extents take no bytes at all, so only the stored count can bring
  // the 2 back on writing.
  const Bytes emptyIloc = FullBox("iloc", 0, 0, Fields().u8(0).u8(0).u16(1).u16(4).u16(0).u16(2));
  const Bytes dref = FullBox("dref", 0, 0,
                             Cat({Fields().u32(2), FullBox("url ", 0, 0, Fields().str("http://x/a.mp4")),
                                  FullBox("urn ", 0, 0, Fields().str("urn:x").str("there"))}));
  return Box("meta", Cat({Hdlr("oafi", "items"), FullBox("pitm", 0, 0, Fields().u16(1)), iinf, iloc, emptyIloc,
                          FullBox("xml ", 0, 0, Fields().str("<a/>")), FullBox("bxml", 0, 0, Fields().u8(1).u8(0)),
                          Box("dinf", dref),
                          FullBox("data", 0, 0, Fields().u8(0xF0).u16(0).u16(0).u16(3).str("audio/x-caf"))}));
}

Bytes MetaWithVersion() {
  const Bytes ilst = Box("ilst", Box("©nam", Box("data", Fields().u32(1).u32(0).cc("name"))));
  // Four bytes of version and flags come before the children here, while in MetaItems the hdlr
  // follows the box header directly. Both layouts have to survive the round trip.
  const Bytes meta =
      Box("meta", Cat({Fields().u32(0), FullBox("hdlr", 0, 0, Fields().u32(0).cc("mdir").zeros(12).str("")), ilst}));
  return Box("moov", Box("udta", meta));
}

// Descriptors whose size fields take more bytes than they need, and an SL
// configuration with every optional part.
Bytes WideDescriptors() {
  // The last argument of Desc is the width of the size field, so these two content bytes give 1 +
  // 4 + 2 = 7 in total. The widths below differ on purpose, even between the two ES_ID_Inc, so
  // each descriptor has to remember its own.
  const Bytes info = Desc(0x05, Fields().u8(0xF8).u8(0x9E), 4);
  const Bytes config = Desc(0x04, Cat({Fields().u8(0x40).u32(0x15000010).u32(1).u32(1), info}), 4);
  // Time stamps of 33 bits take 5 bytes each: u8(1) and u32(2) make 2^32 + 2. Flags 0xF9 leave
  // 0x04 clear, which is why the stamps are present, and set 0x01 for the duration fields. The | 3
  // sets the two reserved bits at the end of the length word.
  const Bytes sl = Desc(0x06,
                        Fields()
                            .u8(0)
                            .u8(0xF9)
                            .u32(1000)
                            .u32(0)
                            .u8(33)
                            .u8(0)
                            .u8(0)
                            .u8(0)
                            .u16(0x1234 | 3)
                            .u32(48000)
                            .u16(1024)
                            .u16(1024)
                            .u8(1)
                            .u32(2)
                            .u8(1)
                            .u32(3),
                        2);
  // 0xA3 is priority 3 with the bits 0x80 and 0x20, which announce the two u16 values 5 and 6.
  const Bytes es = Desc(0x03, Cat({Fields().u16(7).u8(0xA3).u16(5).u16(6), config, sl}), 4);
  const Bytes iods = Desc(0x10,
                          Cat({Fields().u16(0x005F).u8(1).u8(2).u8(3).u8(4).u8(5), Desc(0x0E, Fields().u32(1), 4),
                               Desc(0x0E, Fields().u32(2))}),
                          5);
  const Bytes mp4a = Mp4a(1, 24, 44100, es);
  const Bytes trak =
      Box("trak", Mdia("soun", Smhd(), Box("stbl", FullBox("stsd", 0, 0, Cat({Fields().u32(1), mp4a})))));
  return Box("moov", Cat({FullBox("iods", 0, 0, iods), trak}));
}

enum class Sizes { kSame, kRewritten };

struct Case {
  const char* name;
  Bytes bytes;
  // True parses with AlsBoxFactory, false with the base factory. Some images run with both, since
  // boxes the base factory has no class for must still keep their bytes.
  bool alsFactory;
  // kSame: updateSize gives the same bytes; kRewritten: the header form
  // changes (16-byte headers become 8-byte ones), the sizes stay consistent.
  Sizes sizes;
};

std::vector<Case> Cases() {
  return {
      {"ALS file", AlsFile(), true, Sizes::kSame},
      {"ALS file, base factory", AlsFile(), false, Sizes::kSame},
      {"version 1 headers", VersionOneHeaders(), false, Sizes::kSame},
      {"largesize and uuid", LargeAndUuidBoxes(), false, Sizes::kRewritten},
      {"unknown, raw and empty boxes", UnknownBoxes(), true, Sizes::kSame},
      {"video and hint tracks, tref", VideoAndHintTracks(), true, Sizes::kSame},
      {"sample tables", SampleTables(), true, Sizes::kSame},
      {"fragments and edits", FragmentsAndEdits(), true, Sizes::kSame},
      {"meta items", MetaItems(), true, Sizes::kSame},
      {"meta items, base factory", MetaItems(), false, Sizes::kSame},
      {"meta with version and flags", MetaWithVersion(), true, Sizes::kSame},
      {"wide descriptor sizes", WideDescriptors(), true, Sizes::kSame},
      {"ftyp without brands", Box("ftyp", Fields().cc("isom").u32(1)), true, Sizes::kSame},
  };
}

// EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
// returns Bytes. After a failure the caller gets whatever was written so far.
Bytes WriteAll(const Mp4ChildList& boxes) {
  MemoryStream out;
  int32_t error = 0;
  EXPECT_TRUE(WriteBoxFile(out, boxes, error)) << error;
  return out.bytes();
}

TEST(BoxRoundTrip, EveryFixtureWritesBackItsBytes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Mp4BoxFactory> factory(c.alsFactory ? new AlsBoxFactory : new Mp4BoxFactory);
    MemoryStream in(c.bytes);
    Mp4ChildList boxes;
    int32_t error = 0;
    ASSERT_TRUE(ParseBoxFile(in, *factory, boxes, error)) << "error " << error;
    // This runs before any updateSize call, so header forms and size field widths must have been
    // kept from parsing.
    EXPECT_EQ(WriteAll(boxes), c.bytes);

    int64_t total = 0;
    for (Mp4Box* b = boxes.nextAfter(nullptr); b; b = boxes.nextAfter(b)) {
      // Calling it on the top-level boxes is enough, as the result takes in their children; the
      // comparison with the bytes written below would expose a child left out. A result of 0 or
      // less is a failure with its code in lastError.
      const int64_t n = b->updateSize();
      ASSERT_GT(n, 0) << "error " << b->lastError;
      total += n;
    }
    const Bytes resized = WriteAll(boxes);
    EXPECT_EQ(static_cast<int64_t>(resized.size()), total);
    if (c.sizes == Sizes::kSame) {
      EXPECT_EQ(resized, c.bytes);
    } else {
      // The rewritten bytes have no fixture to match. They must be shorter, parse again and write
      // back unchanged, which shows that the new sizes agree with the content.
      EXPECT_LT(resized.size(), c.bytes.size());
      MemoryStream again(resized);
      Mp4ChildList reparsed;
      ASSERT_TRUE(ParseBoxFile(again, *factory, reparsed, error)) << "error " << error;
      EXPECT_EQ(WriteAll(reparsed), resized);
    }
  }
}

TEST(BoxRoundTrip, ThroughFiles) {
  TempDir dir;
  const std::string in = dir.File("in.mp4"), out = dir.File("out.mp4");
  ASSERT_TRUE(WriteFileBytes(in, AlsFile()));
  InputFileStream source;
  ASSERT_TRUE(source.open(in.c_str(), 0));
  AlsBoxFactory factory;
  Mp4ChildList boxes;
  int32_t error = 0;
  ASSERT_TRUE(ParseBoxFile(source, factory, boxes, error)) << error;
  OutputFileStream sink;
  ASSERT_TRUE(sink.open(out.c_str(), 0, 0));
  ASSERT_TRUE(WriteBoxFile(sink, boxes, error)) << error;
  // The sink is closed before the file is read back, so output it may still hold has reached the
  // file, and a failure at that point fails the test.
  ASSERT_TRUE(sink.close());
  EXPECT_EQ(ReadFileBytes(out), AlsFile());
}

}  // namespace
