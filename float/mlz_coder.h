#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "float/float_constants.h"

// Masked Lempel-Ziv coder: an LZW coder with growing code width whose input
// bytes each carry a count of valid (most significant) bits. The encoder's
// longest match accepts a dictionary byte that agrees with the input byte on
// its valid bits; the decoder is a plain LZW decoder, and the bits it
// reproduces beyond the valid ones are the dictionary's.
//
// One coder serves a whole run on each side: all channels and both kinds of
// float data share its dictionary, which carries over from call to call and
// frame to frame until Reset (random-access frames, or code 256 in the data).
//
// Codes: 0..255 single bytes, 256 reset, 257 freeze (decoder), 258.. strings,
// and the all-ones code of the current width raises the width by one (9..15
// bits). Code bits go least significant first; in the MSB-first section each
// code therefore appears bit-reversed.
class MlzCoder {
 public:
  MlzCoder();

  // Empties the dictionary: width 9, next code 258, not frozen.
  void Reset();

  // Encoder: SaveState before an attempt; RestoreState puts the dictionary
  // back as it was when the attempt is thrown away (the decoder never sees
  // it). A later SaveState accepts the previous attempt.
  void SaveState();
  void RestoreState();

  // Codes bytes[0..n) (valid[i] = 1..8 valid top bits of bytes[i], the other
  // bits 0) and appends the codes to `out`. Returns the number of code bits.
  // Stops as soon as that number reaches `limit`: the caller stores the data
  // plainly whenever the codes are not shorter, so the rest would be thrown
  // away anyway (it must then call RestoreState).
  uint64_t Encode(const uint8_t* bytes, const uint8_t* valid, int n, uint64_t limit, BitWriter& out);

  struct DecodeResult {
    int bytes = 0;      // bytes produced (n when the data was complete)
    uint64_t bits = 0;  // code bits consumed
  };
  // Decodes codes from `in` until n bytes are produced. Stops early, with
  // fewer bytes, at a code that no encoder writes (above the next free code,
  // the next free code without a previous string or while frozen), at a
  // string that would overrun n bytes, and at the end of the input.
  DecodeResult Decode(uint8_t* out, int n, BitReader& in);

  int Width() const { return c_.width; }
  int NextCode() const { return c_.next; }
  bool Frozen() const { return c_.frozen; }

  // Same strings below the next free code and same counters: what the two
  // sides must agree on.
  bool SameState(const MlzCoder& o) const;

 private:
  // The string dictionary, indexed by code. Strings at and above the next
  // free code are never read.
  struct Strings {
    std::vector<int32_t> parent;
    std::vector<uint8_t> last;
    std::vector<int32_t> length;
    // kMlzSlots columns of MLZ_HASH_SIZE buckets, -1 empty: the encoder's
    // index of the strings by (parent, last byte) in column 0 and by
    // (parent, top s bits of the last byte) in column s. A column is only
    // brought up to date when the encoder looks a byte with its number of
    // valid bits up; strings go in in code order either way, so a column's
    // layout does not depend on when that happens. The decoder never looks
    // strings up and leaves the index empty.
    std::vector<int16_t> slots;
  };
  struct Counters {
    int width = kMlzMinWidth;
    int limit = 1 << kMlzMinWidth;
    int escape = (1 << kMlzMinWidth) - 1;
    int next = kMlzFirstString;
    bool frozen = false;
    std::array<int, kMlzSlots> indexed = Unindexed();  // per column: strings below this code are in it
  };
  static std::array<int, kMlzSlots> Unindexed() {
    std::array<int, kMlzSlots> a;
    a.fill(kMlzFirstString);
    return a;
  }

  void AddString(int code, int parent, uint8_t last, int length);
  void IndexColumn(int s);
  int FindChildren(int parent, uint8_t byte, int validBits, int* found);
  void LongestMatch(const uint8_t* bytes, const uint8_t* valid, int n, int q, int* code, int* length);
  int StringLength(int code) const { return code < kMlzFirstString ? 1 : d_.length[static_cast<size_t>(code)]; }
  void PutCode(int code, BitWriter& out, uint64_t& total) const;
  uint8_t PutString(int code, uint8_t* out) const;
  void KeepIndexed(std::array<int, kMlzSlots>& indexed) const;

  Strings d_;
  Counters c_;

  // Save/restore: the index slots the attempt's own strings filled are
  // undone one by one (strings older than the attempt that a column caught
  // up on stay); only a reset inside an attempt needs a full copy of the
  // tables as they were at SaveState.
  bool saving_ = false;
  bool copied_ = false;
  Counters saved_;
  std::vector<int32_t> journal_;
  Strings copy_;
  std::array<int, kMlzSlots> copyIndexed_{};  // the copy's column counters
  std::vector<int32_t> stack_;  // encoder's match search, reused
};
