#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "float/mlz_strings.h"

// The encoder's index of the dictionary as the coding defines it: kMlzSlots
// columns of MLZ_HASH_SIZE buckets. Column 0 holds every string under
// (parent, last byte), column s (1..7) under (parent, top s bits of the last
// byte). A key's bucket is h = parent XOR (byte * 128), probed on by
// h := h - d (d = 1 when h is 0, else MLZ_HASH_SIZE - h, adding MLZ_HASH_SIZE
// when h becomes negative) while the bucket is taken. Every string goes into
// every column when it is added; saving copies the whole table.
//
// The plain version: MlzChildIndex is checked against it. (The probe step
// doubles h modulo the prime 35023, whose powers of two reach only half of
// the buckets; a column that filled such a half would probe forever. No
// input seen in practice does that.)
class MlzProbeIndex {
 public:
  MlzProbeIndex();

  void Reset();
  void Add(const MlzStrings& d, int code);
  // Up to kMlzMaxCandidates strings below `next` whose parent is `parent`
  // and whose last byte agrees with `byte` on its top validBits bits, in
  // probe order; returns their count.
  int Find(const MlzStrings& d, int next, int parent, uint8_t byte, int validBits, int* found);
  void Save();
  void Restore();

 private:
  std::vector<int16_t> slots_;  // column s, bucket h at s * MLZ_HASH_SIZE + h; -1 empty
  std::vector<int16_t> saved_;
};
