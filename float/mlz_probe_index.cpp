/*
 * Open-addressing table in which Find walks the same probe sequence that Add used. Strings are
 * never removed singly, only by refilling or restoring the whole table, so an empty bucket proves
 * that no further match follows.
 */
#include "float/mlz_probe_index.h"

#include <algorithm>

namespace {

// First bucket and step for (parent, byte).
inline void ProbeStart(int parent, uint8_t byte, int* h, int* step) {
  *h = parent ^ (static_cast<int>(byte) << 7);
  *step = *h == 0 ? 1 : MLZ_HASH_SIZE - *h;
}

// The step stays fixed during a walk: with 35023 buckets, start 5 has step 35018 and visits 5, 10,
// 15.
inline int ProbeNext(int h, int step) {
  h -= step;
  return h < 0 ? h + MLZ_HASH_SIZE : h;
}

inline size_t Bucket(int s, int h) { return static_cast<size_t>(s) * MLZ_HASH_SIZE + static_cast<size_t>(h); }

}  // namespace

MlzProbeIndex::MlzProbeIndex() : slots_(static_cast<size_t>(MLZ_HASH_SIZE) * kMlzSlots, int16_t(-1)) {}

void MlzProbeIndex::Reset() { std::fill(slots_.begin(), slots_.end(), int16_t(-1)); }

void MlzProbeIndex::Add(const MlzStrings& d, int code) {
  const int parent = d.parent[static_cast<size_t>(code)];
  for (int s = 0; s < kMlzSlots; ++s) {
    int h, step;
    ProbeStart(parent, MlzSlotByte(d.last[static_cast<size_t>(code)], s), &h, &step);
    while (slots_[Bucket(s, h)] >= 0) h = ProbeNext(h, step);
    // Equal keys share one sequence, so Find meets the older string first.
    slots_[Bucket(s, h)] = static_cast<int16_t>(code);
  }
}

int MlzProbeIndex::Find(const MlzStrings& d, int, int parent, uint8_t byte, int validBits, int* found) {
  // With 3 valid bits, byte 0xB7 is looked up in column 3 as 0xA0.
  const int s = MlzColumn(validBits);
  const uint8_t key = MlzSlotByte(byte, s);
  int h, step;
  ProbeStart(parent, key, &h, &step);
  int count = 0;
  for (;;) {
    const int code = slots_[Bucket(s, h)];
    if (code < 0) break;
    // Different keys can meet in one bucket, so both parts are compared.
    if (d.parent[static_cast<size_t>(code)] == parent && MlzSlotByte(d.last[static_cast<size_t>(code)], s) == key) {
      found[count++] = code;
      if (count == kMlzMaxCandidates) break;
    }
    h = ProbeNext(h, step);
  }
  return count;
}

void MlzProbeIndex::Save() { saved_ = slots_; }

void MlzProbeIndex::Restore() { slots_ = saved_; }
