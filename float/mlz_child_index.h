#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "float/mlz_strings.h"

// The encoder's index of the dictionary: for each column s (0 for full
// bytes, 1..7 for bytes with s valid bits) and key (parent, top s bits of
// the last byte), the first kMlzMaxCandidates strings with that key, in code
// order.
//
// That is what the probe order of the coding's hash table gives
// (MlzProbeIndex): strings are added in code order and never removed while
// the dictionary lives, and a string's key always starts probing at the
// same bucket, so a string lands behind every earlier string of its key and
// a lookup meets them in code order, all before the first empty bucket. So
// a plain hash map per column, at most half full, gives the same children
// with a probe or two, and never runs out of buckets.
//
// Per column: a table of the first string of each key (verified through the
// dictionary, so an entry is two bytes), and per string the next one of its
// key. A column is filled only when the encoder first looks a byte with its
// number of valid bits up, and brought up to date at each lookup; the
// decoder never looks anything up and never fills one. An attempt's changes
// are undone from a journal, or, once a reset inside the attempt has
// emptied the tables, from a copy made at that reset.
class MlzChildIndex {
 public:
  void Reset();
  void Add(const MlzStrings&, int) {}  // strings are indexed when their column is looked in
  // Up to kMlzMaxCandidates strings below `next` whose parent is `parent`
  // and whose last byte agrees with `byte` on its top validBits bits, in
  // code order; returns their count.
  int Find(const MlzStrings& d, int next, int parent, uint8_t byte, int validBits, int* found);
  void Save();
  void Restore();

 private:
  static constexpr int kTableBits = 16;  // 65536 buckets per column, at least twice the strings

  struct Column {
    std::vector<uint16_t> first;     // bucket: the first string of a key, 0 empty; allocated at the first lookup
    std::vector<uint16_t> nextSame;  // string: the next string of its key, 0 none
    int indexed = kMlzFirstString;   // strings below this code are in the column
  };
  // A value an attempt overwrote, packed: the old value in bits 0..15, the
  // bucket or string in bits 16..31, the column from bit 33 on, and bit 32
  // set for a bucket of `first` (clear for `nextSame`).
  using Undo = uint64_t;

  void CatchUp(const MlzStrings& d, int next, int s);
  void Set(int s, bool bucket, uint32_t i, uint16_t v) {
    Column& col = cols_[static_cast<size_t>(s)];
    uint16_t& at = (bucket ? col.first : col.nextSame)[i];
    if (saving_ && !copied_)
      journal_.push_back(uint64_t(s) << 33 | uint64_t(bucket) << 32 | uint64_t(i) << 16 | at);
    at = v;
  }
  void UndoJournal();

  std::array<Column, kMlzSlots> cols_;

  bool saving_ = false;
  bool copied_ = false;  // a reset inside the attempt: copy_ holds the columns as saved
  std::array<int, kMlzSlots> savedIndexed_{};
  std::vector<Undo> journal_;
  std::array<Column, kMlzSlots> copy_;
};
