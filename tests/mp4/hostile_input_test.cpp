// Damaged and hostile files: counts and sizes far beyond the bytes there
// are fail with a code, having taken no memory for what is not there, and
// nothing loops on entries that take no bytes.
#include <gtest/gtest.h>

#include "box_bytes.h"
#include "memory_stream.h"
#include "mp4/als_box_factory.h"
#include "mp4/box_file.h"
#include "mp4/mp4_errors.h"
#include "mp4/sample_size_boxes.h"

namespace {

int32_t ParseError(const Bytes& bytes) {
  AlsBoxFactory f;
  MemoryStream s(bytes);
  Mp4ChildList boxes;
  int32_t error = 0;
  EXPECT_FALSE(ParseBoxFile(s, f, boxes, error));
  return error;
}

// `box` inside a container, with more file behind it.
Bytes Inside(const Bytes& box) { return Cat({Box("udta", box), Bytes(64, 0)}); }

TEST(HostileInput, CountsBeyondTheBytesThereAre) {
  const Bytes hugeStts = FullBox("stts", 0, 0, Fields().u32(0xFFFFFFFF).u32(1).u32(1));
  const Bytes hugeStsz = FullBox("stsz", 0, 0, Fields().u32(0).u32(0xFFFFFFFF).u32(1));
  const Bytes hugeIloc = FullBox("iloc", 0, 0, Fields().u8(0x44).u8(0).u16(0xFFFF).u16(1).u16(0).u16(1).u32(0).u32(0));
  const Bytes manyExtents =
      FullBox("iloc", 0, 0, Fields().u8(0x44).u8(0).u16(1).u16(1).u16(0).u16(0xFFFF).u32(0).u32(0));
  const Bytes emptyExtents =
      FullBox("iloc", 0, 0, Fields().u8(0).u8(0).u16(2).u16(1).u16(0).u16(0xFFFF).u16(2).u16(0).u16(0xFFFF));
  const Bytes stz2 = FullBox("stz2", 0, 0, Fields().zeros(3).u8(16).u32(0xFFFFFFFF).u16(1));
  struct {
    const char* name;
    Bytes bytes;
    int32_t code;
  } cases[] = {
      {"stts entries", Inside(hugeStts), kMp4BadEnd},
      {"stsz entries", Inside(hugeStsz), kMp4BadEnd},
      {"stz2 entries", Inside(stz2), kMp4BadEnd},
      {"iloc items", Inside(hugeIloc), kMp4BadEnd},
      {"iloc extents", Inside(manyExtents), kMp4BadEnd},
      {"iloc extents of no bytes", Inside(emptyExtents), kMp4BadEnd},
      {"stsd outside mdia", Inside(FullBox("stsd", 0, 0, Fields().u32(0xFFFFFFFF))), kMp4NoMediaHandler},
      {"stsd entries",
       Inside(Box("mdia", Cat({FullBox("hdlr", 0, 0, Fields().u32(0).cc("soun").zeros(12).u8(0)),
                               Box("minf", Box("stbl", FullBox("stsd", 0, 0, Fields().u32(0xFFFFFFFF))))}))),
       kMp4BadEnd},
      {"dref entries", Inside(FullBox("dref", 0, 0, Fields().u32(0xFFFFFFFF))), kMp4BadEnd},
      {"iinf entries", Inside(FullBox("iinf", 0, 0, Fields().u16(0xFFFF))), kMp4BadEnd},
      {"infe group IDs",
       Inside(FullBox("infe", 1, 0, Fields().u32(0).str("").str("").str("").str("").str("").zeros(8).u8(255))),
       kMp4BadEnd},
      // At the top level the only bound is the file: the reading runs out.
      {"top-level stts", Fields().u32(0xFFFFFFF0).cc("stts").u32(0).u32(0x1FFFFFFC).u32(1).u32(1), kMp4ShortRead},
      {"top-level raw box of 4 GB", Fields().u32(0xFFFFFFFF).cc("free").zeros(100), kMp4ShortRead},
      {"top-level container of 2^40 bytes", Cat({Fields().u32(1).cc("moov").u64(1ull << 40), Box("free", {})}),
       kMp4ShortRead},
      {"raw box content of 2^32 bytes", Fields().u32(1).cc("free").u64((1ull << 32) + 16), kMp4BadEnd},
      {"largesize beyond 63 bits", Fields().u32(1).cc("moov").u64(~0ull), kMp4LengthOverflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseError(c.bytes), c.code);
  }
}

TEST(HostileInput, SampleCountWithoutTableIsBoundedOnExpansion) {
  MemoryStream s(FullBox("stsz", 0, 0, Fields().u32(100).u32(0xFFFFFFFF)));
  Mp4SampleSizeBox stsz;
  ASSERT_TRUE(stsz.read(s));
  std::vector<uint32_t> sizes;
  EXPECT_FALSE(stsz.expandSizes(sizes, 1 << 20));
  EXPECT_TRUE(sizes.empty());
}

TEST(HostileInput, LongSizeFieldsEndAtTheBox) {
  // A size field of 0x80 bytes running through the rest of the box.
  const Bytes es = Cat({Fields().u8(0x03), Bytes(4000, 0x80)});
  EXPECT_EQ(ParseError(Inside(FullBox("esds", 0, 0, es))), kDescBadLength);
}

TEST(HostileInput, ManySmallBoxes) {
  // Many children cost one list link each and are walked without recursion
  // across siblings.
  Bytes children;
  for (int i = 0; i < 50000; ++i) children.insert(children.end(), {0, 0, 0, 8, 'f', 'r', 'e', 'e'});
  children.insert(children.end(), {0, 0, 0, 8, 'm', 'd', 'a', 't'});
  AlsBoxFactory f;
  MemoryStream s(Box("moov", children));
  Mp4ChildList boxes;
  int32_t error = 0;
  ASSERT_TRUE(ParseBoxFile(s, f, boxes, error));
  Mp4Box* moov = boxes.nextAfter(nullptr);
  int n = 0;
  for (Mp4Box* c = moov->nextChild(nullptr); c; c = moov->nextChild(c)) ++n;
  EXPECT_EQ(n, 50001);
  Mp4Box* cursor = nullptr;
  ASSERT_TRUE(moov->find(Code("mdat"), cursor));
  EXPECT_EQ(moov->nextChild(cursor), nullptr);
}

}  // namespace
