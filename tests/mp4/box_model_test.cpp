// The box header and its size rules, the factory's parse, peek and skip,
// containers, raw boxes and find.
#include <gtest/gtest.h>

#include "box_bytes.h"
#include "memory_stream.h"
#include "mp4/box_factory.h"
#include "mp4/box_file.h"
#include "mp4/box_types.h"
#include "mp4/container_box.h"
#include "mp4/mp4_errors.h"
#include "mp4/raw_box.h"

namespace {

const uint8_t kUserA[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Differs from kUserA in the last byte only, so a comparison that stops early would take the two
// for equal.
const uint8_t kUserB[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17};

// Parses one box with the base factory; null and the code on failure.
std::unique_ptr<Mp4Box> Parse(const Bytes& bytes, Mp4BoxFactory& factory, int32_t* error = nullptr) {
  MemoryStream s(bytes);
  std::unique_ptr<Mp4Box> b = factory.parseBox(s, nullptr);
  // Copied on success too, because a box of unknown type is returned together with a code.
  if (error) *error = factory.lastError;
  return b;
}

TEST(BoxHeader, SetContentSizeSwitchesToLargesizeOnlyWhenNeeded) {
  struct {
    int64_t content;
    uint32_t size;
    uint64_t largesize;
    int64_t total;
  } cases[] = {
      {0, 8, 0, 8},
      {0xFFFFFFFF - 8, 0xFFFFFFFF, 0, 0xFFFFFFFF},                 // exactly 2^32 - 1 total bytes
      {0xFFFFFFFF - 7, 1, 0x100000000ull + 8, 0x100000000ll + 8},  // one more: size 1, largesize total + 8
      {int64_t(1) << 40, 1, (1ull << 40) + 16, (int64_t(1) << 40) + 16},
  };
  for (const auto& c : cases) {
    Mp4RawBox b(box::kFree);
    EXPECT_EQ(b.setContentSize(c.content), c.total);
    EXPECT_EQ(b.size, c.size);
    EXPECT_EQ(b.largesize, c.largesize);
    // contentSize must undo setContentSize in both forms, taking off 8 header bytes or, with a
    // largesize, 16.
    EXPECT_EQ(b.contentSize(), c.content);
  }
  Mp4RawBox b(box::kFree);
  EXPECT_EQ(b.setContentSize(-1), -1);
  EXPECT_EQ(b.lastError, kMp4LengthOverflow);
  // The content alone fits in 63 bits, but the 16 header bytes would push the total past
  // INT64_MAX.
  EXPECT_EQ(b.setContentSize(INT64_MAX - 10), -1);
  EXPECT_EQ(b.lastError, kMp4LengthOverflow);
}

TEST(BoxHeader, ContentSizeOfEachShapeExcludesItsHeaderFields) {
  Mp4RawBox uuid(box::kUuid, kUserA);
  // 8 header bytes, 16 of usertype and 5 of content make 29.
  EXPECT_EQ(uuid.setContentSize(5), 29);
  EXPECT_EQ(uuid.contentSize(), 5);
  Mp4FullBox full(box::kNmhd);
  // Version and flags take 4 bytes behind the 8-byte header, so 3 bytes of content make 15, and
  // any size below 12 has no valid content length.
  EXPECT_EQ(full.setContentSize(3), 15);
  EXPECT_EQ(full.contentSize(), 3);
  full.size = 11;  // smaller than header, version and flags
  EXPECT_EQ(full.contentSize(), -1);
}

TEST(BoxHeader, LargesizeBoxReadsAndWritesBack) {
  Mp4BoxFactory f;
  const Bytes bytes = LargeBox("free", Fields().u32(0xABCD));
  auto b = Parse(bytes, f);
  ASSERT_TRUE(b);
  // 20 bytes would fit the short header, yet the size stays 1: a box read with a largesize is
  // written back with one, or the output would differ from the input.
  EXPECT_EQ(b->size, 1u);
  EXPECT_EQ(b->largesize, 20u);
  EXPECT_EQ(b->contentSize(), 4);
  MemoryStream out;
  ASSERT_TRUE(b->write(out));
  EXPECT_EQ(out.bytes(), bytes);
}

TEST(BoxHeader, UuidBoxesKeepTheirUsertype) {
  Mp4BoxFactory f;
  const Bytes bytes = UuidBox(kUserA, Fields().u8(9));
  auto b = Parse(bytes, f);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->type, box::kUuid);
  EXPECT_EQ(b->contentSize(), 1);
  EXPECT_EQ(0, std::memcmp(b->usertype, kUserA, 16));

  // An object made for one usertype refuses another, and a different type.
  for (const Bytes& other : {UuidBox(kUserB, Fields().u8(9)), Box("free", {})}) {
    Mp4RawBox mine(box::kUuid, kUserA);
    MemoryStream s(other);
    EXPECT_FALSE(mine.read(s));
    EXPECT_EQ(mine.lastError, kMp4TypeMismatch);
  }
  // The matching usertype is accepted, which shows that the refusals above come from the mismatch
  // and not from reading into a box made beforehand.
  Mp4RawBox mine(box::kUuid, kUserA);
  MemoryStream s(bytes);
  EXPECT_TRUE(mine.read(s));
}

TEST(BoxHeader, MalformedHeadersFail) {
  // The lengths are chosen to fall just short. Size 10 leaves 2 bytes where version and flags need
  // 4, size 20 promises 12 bytes of content where 4 follow, and the smhd holds a fifth byte after
  // the 4 its fields use.
  struct {
    const char* name;
    Bytes bytes;
    int32_t code;
  } cases[] = {
      {"size 0", Fields().u32(0).cc("free").u32(1), kMp4SizeZero},
      {"size below the header", Fields().u32(7).cc("free").u32(0), kMp4BadEnd},
      {"largesize below the header", Fields().u32(1).cc("free").u64(15).u32(0), kMp4BadEnd},
      {"largesize beyond 63 bits", Fields().u32(1).cc("free").u64(1ull << 63), kMp4LengthOverflow},
      {"cut in the header", Fields().u32(8).u16(0), kMp4ShortRead},
      {"cut in the largesize", Fields().u32(1).cc("free").u32(0), kMp4ShortRead},
      {"cut in the content", Fields().u32(20).cc("free").u32(0), kMp4ShortRead},
      {"full box too small for version and flags", Fields().u32(10).cc("nmhd").u16(0), kMp4BadEnd},
      {"box content left over", FullBox("smhd", 0, 0, Fields().u32(0).u8(1)), kMp4BadEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new factory for each case, so that a code left in lastError by an earlier one cannot pass
    // for this one's.
    Mp4BoxFactory f;
    int32_t error = 0;
    EXPECT_FALSE(Parse(c.bytes, f, &error));
    EXPECT_EQ(error, c.code);
  }
}

TEST(BoxFactory, UnknownTypeBecomesRawBoxOfItsType) {
  Mp4BoxFactory f;
  const Bytes bytes = Box("zzzz", Fields().u32(1));
  int32_t error = 0;
  auto b = Parse(bytes, f, &error);
  ASSERT_TRUE(b);
  // Here the code is a notice, not a failure: the box is returned as well. Callers must judge by
  // the pointer and not by lastError alone.
  EXPECT_EQ(error, kMp4UnknownType);
  EXPECT_EQ(b->type, FourCC("zzzz"));
  EXPECT_EQ(b->boxType(), 0u);
  EXPECT_NE(dynamic_cast<Mp4RawBox*>(b.get()), nullptr);
  EXPECT_EQ(b->factory, &f);

  // Inside a container too, and the container writes it back unchanged.
  const Bytes moov = Box("moov", Cat({bytes, Box("free", {})}));
  auto m = Parse(moov, f, &error);
  ASSERT_TRUE(m);
  // The unknown child does not turn the container's own result into an error.
  EXPECT_EQ(error, kMp4Ok);
  Mp4Box* child = m->nextChild(nullptr);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->type, FourCC("zzzz"));
  EXPECT_EQ(child->parent, m.get());
  MemoryStream out;
  ASSERT_TRUE(m->write(out));
  EXPECT_EQ(out.bytes(), moov);
}

TEST(BoxFactory, KnownTypesGetTheirClasses) {
  Mp4BoxFactory f;
  for (const char* t : {"moov", "trak", "tref", "mdia", "minf", "dinf", "stbl", "edts", "udta", "mvex", "moof", "traf",
                        "mfra", "meta"}) {
    auto b = f.createBox(Code(t));
    EXPECT_NE(dynamic_cast<Mp4ContainerBox*>(b.get()), nullptr) << t;
  }
  for (const char* t : {"mdat", "free", "skip"}) {
    auto b = f.createBox(Code(t));
    ASSERT_NE(dynamic_cast<Mp4RawBox*>(b.get()), nullptr) << t;
    EXPECT_EQ(b->boxType(), b->type);
  }
  // createBox can return null, so its result needs a test. That does not mean parsing fails:
  // parseBox does return a box for 'uuid', as UuidBoxesKeepTheirUsertype shows.
  EXPECT_FALSE(f.createBox(box::kEsds));
  EXPECT_FALSE(f.createBox(box::kUuid));
  EXPECT_EQ(f.createBox(box::kCdsc)->boxType(), box::kCdsc);
  EXPECT_EQ(f.createBox(box::kHint)->boxType(), box::kHint);
}

TEST(Container, ChildRunningPastTheEndFails) {
  Mp4BoxFactory f;
  // The child claims 12 bytes where the container has 8 left.
  const Bytes bytes = Cat({Fields().u32(16).cc("moov").u32(12).cc("free"), Fields().u32(0).u32(0)});
  int32_t error = 0;
  EXPECT_FALSE(Parse(bytes, f, &error));
  EXPECT_EQ(error, kMp4BadEnd);
  // A child that cannot be parsed gives its own code to the container.
  EXPECT_FALSE(Parse(Box("moov", Fields().u32(0).cc("free")), f, &error));
  EXPECT_EQ(error, kMp4SizeZero);
}

TEST(Container, NestingDeeperThanTheLimitFails) {
  Mp4BoxFactory f;
  Bytes deep = Box("free", {});
  // The innermost box counts as the first level, so the loop starts at 1 and the result is exactly
  // kMp4MaxBoxDepth levels deep. One more wrapper must fail.
  for (int i = 1; i < kMp4MaxBoxDepth; ++i) deep = Box("udta", deep);
  int32_t error = 0;
  EXPECT_TRUE(Parse(deep, f, &error)) << error;
  EXPECT_FALSE(Parse(Box("udta", deep), f, &error));
  EXPECT_EQ(error, kMp4TooDeep);
}

TEST(Container, UpdateSizeSumsTheChildren) {
  Mp4ContainerBox moov(box::kMoov);
  auto free = std::make_unique<Mp4RawBox>(box::kFree);
  free->payload = {1, 2, 3};
  moov.children.append(std::move(free));
  moov.children.append(std::make_unique<Mp4ContainerBox>(box::kUdta));
  // The container's header, then free with 8 + 3 bytes, then an empty udta of 8: 27 in all.
  EXPECT_EQ(moov.updateSize(), 8 + 11 + 8);
  MemoryStream out;
  ASSERT_TRUE(moov.write(out));
  EXPECT_EQ(out.bytes(), Box("moov", Cat({Box("free", Fields().u8(1).u8(2).u8(3)), Box("udta", {})})));
  // A tree written without sizing keeps the stale lengths.
  moov.children.append(std::make_unique<Mp4ContainerBox>(box::kUdta));
  MemoryStream stale;
  ASSERT_TRUE(moov.write(stale));
  // The size field still says 27 although the new udta brings the output to 35 bytes. updateSize
  // has to run after the last change to the tree and before write.
  EXPECT_EQ(stale.bytes()[3], 27);
  EXPECT_EQ(stale.bytes().size(), 35u);
}

TEST(Container, FindWalksInPreOrder) {
  Mp4BoxFactory f;
  // The payloads number the free boxes in the expected order. A walk level by level would meet 2
  // before 1, so the order of the results tells the two walks apart.
  const Bytes bytes = Box("moov", Cat({Box("udta", Box("free", Fields().u8(1))), Box("free", Fields().u8(2)),
                                       Box("trak", Box("moov", Box("free", Fields().u8(3))))}));
  auto moov = Parse(bytes, f);
  ASSERT_TRUE(moov);
  // The box itself first.
  Mp4Box* cursor = nullptr;
  ASSERT_TRUE(moov->find(box::kMoov, cursor));
  EXPECT_EQ(cursor, moov.get());
  // The cursor is both result and starting point: the search goes on behind the box found last,
  // here down into trak, and returns false when no further match is left.
  ASSERT_TRUE(moov->find(box::kMoov, cursor));
  EXPECT_EQ(cursor->parent->type, box::kTrak);
  EXPECT_FALSE(moov->find(box::kMoov, cursor));

  std::vector<uint8_t> order;
  cursor = nullptr;
  while (moov->find(box::kFree, cursor)) order.push_back(static_cast<Mp4RawBox*>(cursor)->payload[0]);
  EXPECT_EQ(order, (std::vector<uint8_t>{1, 2, 3}));
  cursor = nullptr;
  EXPECT_FALSE(moov->find(box::kMdat, cursor));
  EXPECT_EQ(cursor, nullptr);
}

TEST(RawBox, MdatHeaderAloneWhenTheLengthIsKeptOutside) {
  Mp4RawBox mdat(box::kMdat);
  // A largesize of 16 is just the long header itself, so this describes an mdat without content.
  mdat.size = 1;
  mdat.largesize = 16;
  MemoryStream out;
  ASSERT_TRUE(mdat.write(out));
  EXPECT_EQ(out.bytes(), Fields().u32(1).cc("mdat").u64(16).bytes());
  mdat.size = 1000;  // content announced, none held: only the header
  MemoryStream bare;
  ASSERT_TRUE(mdat.write(bare));
  EXPECT_EQ(bare.bytes(), Fields().u32(1000).cc("mdat").bytes());
}

TEST(BoxWalk, PeekAndSkip) {
  const Bytes bytes = Cat({Box("ftyp", Fields().cc("isom").u32(0)), LargeBox("mdat", Fields().u32(5)),
                           Fields().u32(0).cc("mdat").u32(1).u32(2)});
  MemoryStream s(bytes);
  Mp4BoxFactory f;
  uint32_t type = 0;
  uint64_t length = 0;
  ASSERT_TRUE(f.peekBoxHeader(s, type, length));
  EXPECT_EQ(type, box::kFtyp);
  EXPECT_EQ(length, 16u);
  // Peeking leaves the position at the box's start, which is what lets skipBox read the same
  // header again.
  EXPECT_EQ(s.tell(), 0);
  ASSERT_TRUE(f.skipBox(s));
  ASSERT_TRUE(f.peekBoxHeader(s, type, length));
  EXPECT_EQ(length, 20u);
  ASSERT_TRUE(f.skipBox(s));
  // A size-0 box cannot be parsed, but skipping it goes to the end.
  const int64_t at = s.tell();
  ASSERT_TRUE(f.peekBoxHeader(s, type, length));
  // The length is passed on as 0, so a caller that adds it to its position would stand still.
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(f.parseBox(s, nullptr));
  EXPECT_EQ(f.lastError, kMp4SizeZero);
  // skipBox must start at a box header, and the failed parse may have moved the stream, so the
  // position is set again.
  ASSERT_TRUE(s.seek(at, kSeekStart));
  ASSERT_TRUE(f.skipBox(s));
  EXPECT_EQ(s.tell(), static_cast<int64_t>(bytes.size()));
  // At the end nothing more can be peeked.
  EXPECT_FALSE(f.peekBoxHeader(s, type, length));
  EXPECT_EQ(f.lastError, kMp4ShortRead);

  // Lengths that would not move the walk on are refused.
  for (const Bytes& bad : {Fields().u32(3).cc("free").bytes(), Fields().u32(1).cc("free").u64(0).bytes()}) {
    MemoryStream b(bad);
    EXPECT_FALSE(f.skipBox(b));
    EXPECT_EQ(f.lastError, kMp4BadEnd);
  }
}

TEST(BoxFile, TrailingBytesThatAreNoBoxFail) {
  Mp4BoxFactory f;
  // Two bytes are too few for a header, so the walk ends in a short read instead of stopping
  // quietly.
  MemoryStream s(Cat({Box("free", {}), Fields().u16(0)}));
  Mp4ChildList boxes;
  int32_t error = 0;
  EXPECT_FALSE(ParseBoxFile(s, f, boxes, error));
  EXPECT_EQ(error, kMp4ShortRead);
  // The box parsed before the failure stays in the list, so a filled list does not mean success;
  // the return value does.
  EXPECT_EQ(boxes.count(), 1u);
}

TEST(BoxWrite, ShortWritesFail) {
  Mp4BoxFactory f;
  const Bytes bytes = Box("moov", Cat({Box("free", Fields().u32(1)), Box("udta", {})}));
  auto moov = Parse(bytes, f);
  ASSERT_TRUE(moov);
  // Runs through every limit below the full 28 bytes, so the failure falls in the container's
  // header, in each child's header and in the payload. A child's failure must reach the
  // container's lastError.
  for (int64_t n = 0; n < static_cast<int64_t>(bytes.size()); ++n) {
    MemoryStream out;
    out.failWritesAfter(n);
    EXPECT_FALSE(moov->write(out)) << n;
    EXPECT_EQ(moov->lastError, kMp4ShortWrite);
  }
}

}  // namespace
