/*
 * Finds the dictionary strings that extend a given parent by a given byte. Find first lets CatchUp
 * index the strings added since the column was last used, then probes for the key and follows its
 * chain. Between Save and Restore, Set journals each overwritten entry so that an attempt can be
 * taken back.
 */
#include "float/mlz_child_index.h"

#include <algorithm>

namespace {

constexpr uint32_t kMask = (1u << 16) - 1;

inline uint32_t HashOf(uint32_t key) { return ((key * 0x9E3779B1u) >> 16) & kMask; }

// The key a string is indexed by in column s.
inline uint32_t KeyOf(const MlzStrings& d, int code, int s) {
  return static_cast<uint32_t>(d.parent[static_cast<size_t>(code)]) << 8 |
         MlzSlotByte(d.last[static_cast<size_t>(code)], s);
}

}  // namespace

void MlzChildIndex::UndoJournal() {
  // Newest first, so that an entry overwritten twice ends with its oldest value.
  for (auto u = journal_.rbegin(); u != journal_.rend(); ++u) {
    Column& col = cols_[static_cast<size_t>(*u >> 33)];
    ((*u >> 32) & 1 ? col.first : col.nextSame)[(*u >> 16) & 0xFFFFu] = static_cast<uint16_t>(*u);
  }
  journal_.clear();
}

void MlzChildIndex::Reset() {
  if (saving_ && !copied_) {
    // The attempt empties the dictionary: keep the columns as they were saved.
    UndoJournal();
    // The copy must be taken after the undo and before the tables are emptied. Once copied_ is
    // set, Set stops journalling, and a second reset in the same attempt leaves the copy alone.
    copy_ = cols_;
    for (size_t s = 0; s < cols_.size(); ++s) copy_[s].indexed = savedIndexed_[s];
    copied_ = true;
  }
  for (Column& col : cols_) {
    // The nextSame entries can stay: CatchUp sets a string's entry to 0 when it links the string.
    if (col.indexed > kMlzFirstString) std::fill(col.first.begin(), col.first.end(), uint16_t(0));
    col.indexed = kMlzFirstString;
  }
}

void MlzChildIndex::CatchUp(const MlzStrings& d, int next, int s) {
  Column& col = cols_[static_cast<size_t>(s)];
  if (col.indexed >= next) return;
  if (col.first.empty()) {
    col.first.assign(size_t(1) << kTableBits, 0);
    col.nextSame.assign(MLZ_HASH_SIZE, 0);
  }
  for (int c = col.indexed; c < next; ++c) {
    const uint32_t key = KeyOf(d, c, s);
    uint32_t h = HashOf(key);
    int head = 0;
    while (const int f = col.first[h]) {
      if (KeyOf(d, f, s) == key) {
        head = f;
        break;
      }
      h = (h + 1) & kMask;
    }
    if (!head) {
      Set(s, true, h, static_cast<uint16_t>(c));
      Set(s, false, static_cast<uint32_t>(c), 0);
      continue;
    }
    // Behind the key's last string, unless it has all the strings a lookup
    // returns.
    int tail = head, count = 1;
    while (col.nextSame[static_cast<size_t>(tail)] && count < kMlzMaxCandidates) {
      tail = col.nextSame[static_cast<size_t>(tail)];
      ++count;
    }
    if (count == kMlzMaxCandidates) continue;
    Set(s, false, static_cast<uint32_t>(tail), static_cast<uint16_t>(c));
    Set(s, false, static_cast<uint32_t>(c), 0);
  }
  // This count is not journalled; Restore takes it from savedIndexed_.
  col.indexed = next;
}

int MlzChildIndex::Find(const MlzStrings& d, int next, int parent, uint8_t byte, int validBits, int* found) {
  const int s = MlzColumn(validBits);
  const Column& col = cols_[static_cast<size_t>(s)];
  const uint32_t key = static_cast<uint32_t>(parent) << 8 | MlzSlotByte(byte, s);
  uint32_t h = HashOf(key);
  // The bucket is fetched while the strings added since the last lookup go in.
  if (!col.first.empty()) __builtin_prefetch(&col.first[h]);
  CatchUp(d, next, s);
  // The table is still unallocated when there was no string to index.
  if (col.first.empty()) return 0;
  while (const int f = col.first[h]) {
    if (KeyOf(d, f, s) == key) {
      int count = 0;
      for (int c = f; c && count < kMlzMaxCandidates; c = col.nextSame[static_cast<size_t>(c)]) found[count++] = c;
      return count;
    }
    h = (h + 1) & kMask;
  }
  return 0;
}

void MlzChildIndex::Save() {
  saving_ = true;
  copied_ = false;
  // Only the counts are copied here, which keeps an attempt cheap while the dictionary is not
  // reset.
  for (size_t s = 0; s < cols_.size(); ++s) savedIndexed_[s] = cols_[s].indexed;
  journal_.clear();
}

void MlzChildIndex::Restore() {
  // Without a Save there is nothing to take back. An attempt that is kept needs no call, as the
  // next Save starts the journal afresh.
  if (!saving_) return;
  if (copied_) {
    cols_ = copy_;
  } else {
    UndoJournal();
    for (size_t s = 0; s < cols_.size(); ++s) cols_[s].indexed = savedIndexed_[s];
  }
  journal_.clear();
  saving_ = false;
  copied_ = false;
}
