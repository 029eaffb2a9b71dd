#include <algorithm>

#include "float/mlz_coder.h"

namespace {

// The top s bits of b (all of it for column 0).
inline uint8_t SlotByte(uint8_t b, int s) { return s == 0 ? b : static_cast<uint8_t>(b & (0xFF00u >> s)); }

// First probe position and step for (parent, byte): h = p XOR (b * 128),
// step 1 when h is 0, else MLZ_HASH_SIZE - h; probing goes h := h - step.
inline void ProbeStart(int parent, uint8_t byte, int* h, int* step) {
  *h = parent ^ (static_cast<int>(byte) << 7);
  *step = *h == 0 ? 1 : MLZ_HASH_SIZE - *h;
}

inline int ProbeNext(int h, int step) {
  h -= step;
  return h < 0 ? h + MLZ_HASH_SIZE : h;
}

inline size_t SlotIndex(int s, int h) { return static_cast<size_t>(s) * MLZ_HASH_SIZE + static_cast<size_t>(h); }

}  // namespace

MlzCoder::MlzCoder() {
  d_.parent.assign(MLZ_HASH_SIZE, -1);
  d_.last.assign(MLZ_HASH_SIZE, 0);
  d_.length.assign(MLZ_HASH_SIZE, 0);
  d_.slots.assign(static_cast<size_t>(MLZ_HASH_SIZE) * kMlzSlots, int16_t(-1));
}

// Columns after undoing an attempt: what was indexed at SaveState, plus what
// the attempt indexed of the strings that were there before it.
void MlzCoder::KeepIndexed(std::array<int, kMlzSlots>& indexed) const {
  for (size_t s = 0; s < indexed.size(); ++s)
    indexed[s] = std::max(saved_.indexed[s], std::min(c_.indexed[s], saved_.next));
}

void MlzCoder::Reset() {
  if (saving_ && !copied_) {
    // A reset inside an attempt: keep a full copy of the tables as they were
    // at SaveState, so that RestoreState can still bring them back.
    for (int32_t idx : journal_) d_.slots[static_cast<size_t>(idx)] = -1;
    copy_ = d_;
    copied_ = true;
    KeepIndexed(copyIndexed_);
  }
  journal_.clear();
  // Emptying the dictionary only has to empty the columns in use.
  for (int s = 0; s < kMlzSlots; ++s)
    if (c_.indexed[static_cast<size_t>(s)] > kMlzFirstString)
      std::fill_n(d_.slots.begin() + static_cast<std::ptrdiff_t>(SlotIndex(s, 0)), MLZ_HASH_SIZE, int16_t(-1));
  c_ = Counters{};
}

void MlzCoder::SaveState() {
  saving_ = true;
  copied_ = false;
  saved_ = c_;
  journal_.clear();
}

void MlzCoder::RestoreState() {
  if (!saving_) return;
  std::array<int, kMlzSlots> indexed = copyIndexed_;
  if (copied_) {
    d_ = copy_;
  } else {
    for (int32_t idx : journal_) d_.slots[static_cast<size_t>(idx)] = -1;
    KeepIndexed(indexed);
  }
  c_ = saved_;
  c_.indexed = indexed;
  journal_.clear();
  saving_ = false;
  copied_ = false;
}

void MlzCoder::AddString(int code, int parent, uint8_t last, int length) {
  d_.parent[static_cast<size_t>(code)] = parent;
  d_.last[static_cast<size_t>(code)] = last;
  d_.length[static_cast<size_t>(code)] = length;
}

// Puts the strings not yet in column s into the bucket found for (parent,
// top s bits of the last byte), in code order.
void MlzCoder::IndexColumn(int s) {
  int& indexed = c_.indexed[static_cast<size_t>(s)];
  for (; indexed < c_.next; ++indexed) {
    const int parent = d_.parent[static_cast<size_t>(indexed)];
    const uint8_t byte = SlotByte(d_.last[static_cast<size_t>(indexed)], s);
    int h, step;
    ProbeStart(parent, byte, &h, &step);
    while (d_.slots[SlotIndex(s, h)] >= 0) h = ProbeNext(h, step);
    d_.slots[SlotIndex(s, h)] = static_cast<int16_t>(indexed);
    // Strings that were there before the attempt stay indexed whatever it
    // turns out to be; only the attempt's own strings are undone.
    if (saving_ && indexed >= saved_.next) journal_.push_back(static_cast<int32_t>(SlotIndex(s, h)));
  }
}

// Up to four strings (parent, b) whose last byte agrees with `byte` on its
// top validBits bits, in probe order.
int MlzCoder::FindChildren(int parent, uint8_t byte, int validBits, int* found) {
  const int s = validBits >= 8 ? 0 : validBits;
  IndexColumn(s);
  const uint8_t key = SlotByte(byte, s);
  int h, step;
  ProbeStart(parent, key, &h, &step);
  int count = 0;
  for (;;) {
    const int code = d_.slots[SlotIndex(s, h)];
    if (code < 0) break;
    if (d_.parent[static_cast<size_t>(code)] == parent && SlotByte(d_.last[static_cast<size_t>(code)], s) == key) {
      found[count++] = code;
      if (count == kMlzMaxCandidates) break;
    }
    h = ProbeNext(h, step);
  }
  return count;
}

bool MlzCoder::SameState(const MlzCoder& o) const {
  if (c_.width != o.c_.width || c_.limit != o.c_.limit || c_.escape != o.c_.escape || c_.next != o.c_.next ||
      c_.frozen != o.c_.frozen)
    return false;
  const auto n = static_cast<std::ptrdiff_t>(c_.next);
  return std::equal(d_.parent.begin() + kMlzFirstString, d_.parent.begin() + n,
                    o.d_.parent.begin() + kMlzFirstString) &&
         std::equal(d_.last.begin() + kMlzFirstString, d_.last.begin() + n, o.d_.last.begin() + kMlzFirstString) &&
         std::equal(d_.length.begin() + kMlzFirstString, d_.length.begin() + n,
                    o.d_.length.begin() + kMlzFirstString);
}
