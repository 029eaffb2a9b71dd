/*
 * Keeps sibling boxes in a singly linked list threaded through the boxes themselves, and runs the
 * loops that parse, write and measure them. Reading goes from the owner to its factory and back
 * into the list, so nested containers recurse through here. Errors travel upwards by being copied
 * from the factory or child to the owner or caller.
 */
#include "mp4/child_list.h"

#include <limits>

#include "mp4/box_factory.h"
#include "mp4/mp4_errors.h"

Mp4ChildList::~Mp4ChildList() { clear(); }

void Mp4ChildList::clear() {
  // Siblings are deleted in a loop, so a long list costs no stack.
  Mp4Box* b = head_;
  while (b) {
    // The link lives inside the box, so it must be fetched before the box is deleted.
    Mp4Box* next = b->nextSibling_;
    delete b;
    b = next;
  }
  head_ = tail_ = nullptr;
  count_ = 0;
}

Mp4Box* Mp4ChildList::nextAfter(const Mp4Box* child) const { return child ? child->nextSibling_ : head_; }

void Mp4ChildList::append(std::unique_ptr<Mp4Box> box) {
  if (!box) return;
  // From here the list owns the box, and clear deletes it.
  Mp4Box* b = box.release();
  b->nextSibling_ = nullptr;
  if (tail_) {
    tail_->nextSibling_ = b;
  } else {
    head_ = b;
  }
  tail_ = b;
  ++count_;
}

namespace {

bool ParseOne(Mp4Box& owner, ByteStream& s, Mp4ChildList& list) {
  if (!owner.factory) {
    owner.lastError = kMp4NoEntryClass;
    return false;
  }
  // Passing the owner as parent lets parseBox count the nesting depth.
  std::unique_ptr<Mp4Box> child = owner.factory->parseBox(s, &owner);
  if (!child) {
    owner.lastError = owner.factory->lastError;
    return false;
  }
  list.append(std::move(child));
  return true;
}

}  // namespace

bool ReadChildBoxes(Mp4Box& owner, ByteStream& s, Mp4ChildList& list) {
  const int64_t end = owner.endPosition();
  for (;;) {
    const int64_t at = s.tell();
    if (at < 0) {
      owner.lastError = kMp4TellFailed;
      return false;
    }
    // Only an exact hit on the end succeeds; a child that ran past it makes the owner fail.
    if (at == end) return true;
    if (at > end) {
      owner.lastError = kMp4BadEnd;
      return false;
    }
    if (!ParseOne(owner, s, list)) return false;
  }
}

bool ReadCountedBoxes(Mp4Box& owner, ByteStream& s, uint64_t count, Mp4ChildList& list) {
  // Every box takes at least 8 bytes, so the loop ends with the bytes; a
  // count that runs past the owner's end stops there.
  const int64_t end = owner.endPosition();
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t at = s.tell();
    if (at < 0) {
      owner.lastError = kMp4TellFailed;
      return false;
    }
    // Reaching the end is an error here, because boxes are still owed. Bytes left after the last
    // one are for the caller to check.
    if (at >= end) {
      owner.lastError = kMp4BadEnd;
      return false;
    }
    if (!ParseOne(owner, s, list)) return false;
  }
  return true;
}

bool WriteChildBoxes(ByteStream& s, const Mp4ChildList& list, int32_t& error) {
  for (Mp4Box* c = list.nextAfter(nullptr); c; c = list.nextAfter(c)) {
    if (!c->write(s)) {
      error = c->lastError;
      return false;
    }
  }
  return true;
}

int64_t SumChildSizes(const Mp4ChildList& list) {
  int64_t sum = 0;
  for (Mp4Box* c = list.nextAfter(nullptr); c; c = list.nextAfter(c)) {
    const int64_t part = c->updateSize();
    // Testing the sign first keeps the subtraction in range, and comparing before adding avoids
    // signed overflow.
    if (part < 0 || sum > std::numeric_limits<int64_t>::max() - part) return -1;
    sum += part;
  }
  return sum;
}
