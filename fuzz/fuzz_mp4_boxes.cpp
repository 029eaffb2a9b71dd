// Fuzz target: a whole file parsed into boxes with the ALS track factory
// and with the base factory, and written back. Parsing may fail, but
// nothing may crash, hang or take memory the input does not have, and what
// was parsed must write back consistently:
// - as parsed, to exactly the bytes the boxes took;
// - those bytes parse again, whole, and write back to themselves;
// - sized afresh with updateSize, to exactly the lengths reported, again a
//   file that parses whole and writes back to itself.
// The top-level walk of peekBoxHeader and skipBox ends, and the table
// expansions stay within their limits.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "mp4/als_box_factory.h"
#include "mp4/box_file.h"
#include "mp4/box_types.h"
#include "mp4/sample_size_boxes.h"
#include "mp4/sample_table_boxes.h"
#include "tests/mp4/memory_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Write(const Mp4ChildList& boxes) {
  MemoryStream out;
  int32_t error = 0;
  FUZZ_CHECK(WriteBoxFile(out, boxes, error));
  return out.bytes();
}

// The bytes parse whole and write back to themselves.
void CheckFixedPoint(const Bytes& bytes, Mp4BoxFactory& factory) {
  MemoryStream in(bytes);
  Mp4ChildList boxes;
  int32_t error = 0;
  FUZZ_CHECK(ParseBoxFile(in, factory, boxes, error));
  FUZZ_CHECK(Write(boxes) == bytes);
}

// A box found by its type may also be a sample entry whose coding name
// happens to be that type, so only the tables themselves are expanded.
void CheckExpansions(Mp4Box& root) {
  constexpr uint64_t kLimit = 1 << 16;
  std::vector<uint32_t> v;
  Mp4Box* b = nullptr;
  if (root.find(box::kStts, b)) {
    auto* stts = dynamic_cast<Mp4TimeToSampleBox*>(b);
    if (stts && stts->expandDurations(v, kLimit)) FUZZ_CHECK(v.size() <= kLimit);
  }
  b = nullptr;
  if (root.find(box::kStsz, b)) {
    auto* stsz = dynamic_cast<Mp4SampleSizeBox*>(b);
    if (stsz && stsz->expandSizes(v, kLimit)) FUZZ_CHECK(v.size() <= kLimit);
  }
  b = nullptr;
  if (root.find(box::kStsc, b)) {
    auto* stsc = dynamic_cast<Mp4SampleToChunkBox*>(b);
    if (stsc && stsc->expandSamplesPerChunk(v, kLimit)) FUZZ_CHECK(v.size() <= kLimit);
  }
}

void CheckFactory(const uint8_t* data, size_t size, Mp4BoxFactory& factory) {
  MemoryStream in(data, size);
  Mp4ChildList boxes;
  int32_t error = 0;
  const bool whole = ParseBoxFile(in, factory, boxes, error);
  FUZZ_CHECK(whole || error != 0);

  int64_t taken = 0;
  for (Mp4Box* b = boxes.nextAfter(nullptr); b; b = boxes.nextAfter(b)) taken += b->totalSize();
  FUZZ_CHECK(taken <= static_cast<int64_t>(size));
  const Bytes asParsed = Write(boxes);
  FUZZ_CHECK(static_cast<int64_t>(asParsed.size()) == taken);
  CheckFixedPoint(asParsed, factory);

  int64_t total = 0;
  for (Mp4Box* b = boxes.nextAfter(nullptr); b; b = boxes.nextAfter(b)) {
    const int64_t n = b->updateSize();
    FUZZ_CHECK(n > 0);
    total += n;
    CheckExpansions(*b);
  }
  const Bytes resized = Write(boxes);
  FUZZ_CHECK(static_cast<int64_t>(resized.size()) == total);
  CheckFixedPoint(resized, factory);
}

// The reader's walk over the top level: every step moves on or fails.
void CheckWalk(const uint8_t* data, size_t size) {
  MemoryStream in(data, size);
  Mp4BoxFactory factory;
  size_t steps = 0;
  for (;;) {
    uint32_t type = 0;
    uint64_t length = 0;
    if (!factory.peekBoxHeader(in, type, length)) break;
    const int64_t at = in.tell();
    if (!factory.skipBox(in)) break;
    FUZZ_CHECK(in.tell() > at);
    FUZZ_CHECK(++steps <= size / 8 + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AlsBoxFactory als;
  CheckFactory(data, size, als);
  Mp4BoxFactory base;
  CheckFactory(data, size, base);
  CheckWalk(data, size);
  return 0;
}
