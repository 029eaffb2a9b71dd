#pragma once
// An owned list of boxes in file order (the children of a container, the
// entries of 'stsd', 'dref' and 'iinf', the child boxes of a sample entry),
// and the operations the owners share: reading children up to an end,
// writing them, and summing their sizes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "io/byte_stream.h"
#include "mp4/mp4_box.h"

class Mp4ChildList {
 public:
  Mp4ChildList() = default;
  Mp4ChildList(const Mp4ChildList&) = delete;
  Mp4ChildList& operator=(const Mp4ChildList&) = delete;
  ~Mp4ChildList();
  // Deletes every child and empties the list.
  void clear();
  // The child after `child`; the first for null; null past the end.
  Mp4Box* nextAfter(const Mp4Box* child) const;

  // Takes the box over as the last child (null is ignored).
  void append(std::unique_ptr<Mp4Box> box);
  size_t count() const { return count_; }

 private:
  Mp4Box* head_ = nullptr;
  Mp4Box* tail_ = nullptr;
  size_t count_ = 0;
};

// Parses boxes through owner.factory (owner as their parent) while the
// stream is short of the owner's end, appending them to `list`. A child that
// cannot be parsed gives the factory's code, ending beyond the end kMp4BadEnd;
// the code goes into owner.lastError.
bool ReadChildBoxes(Mp4Box& owner, ByteStream& s, Mp4ChildList& list);
// Parses exactly `count` boxes the same way.
bool ReadCountedBoxes(Mp4Box& owner, ByteStream& s, uint64_t count, Mp4ChildList& list);
// Writes the children in order; the first failure's code goes to `error`.
bool WriteChildBoxes(ByteStream& s, const Mp4ChildList& list, int32_t& error);
// Sum of the children's updateSize results; -1 when one fails or the sum
// overflows.
int64_t SumChildSizes(const Mp4ChildList& list);
