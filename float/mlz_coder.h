#pragma once
#include <cstdint>
#include <vector>

#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "float/float_constants.h"
#include "float/mlz_child_index.h"
#include "float/mlz_probe_index.h"
#include "float/mlz_strings.h"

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
//
// The encoder finds a string's children through an index (Index): MlzCoder
// uses MlzChildIndex, MlzProbeCoder the hash table with the probe order the
// coding is defined by (MlzProbeIndex), the plain version the first is
// checked against. Both code every input alike.
template <class Index>
class BasicMlzCoder {
 public:
  BasicMlzCoder() = default;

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
  bool SameState(const BasicMlzCoder& o) const;

 private:
  struct Counters {
    int width = kMlzMinWidth;
    int limit = 1 << kMlzMinWidth;
    int escape = (1 << kMlzMinWidth) - 1;
    int next = kMlzFirstString;
    bool frozen = false;
  };
  // A string an attempt overwrote after a reset inside it.
  struct StringUndo {
    int32_t code, parent, length;
    uint8_t last;
  };

  void AddString(int code, int parent, uint8_t last, int length);
  void LongestMatch(const uint8_t* bytes, const uint8_t* valid, int n, int q, int* code, int* length);
  int StringLength(int code) const { return code < kMlzFirstString ? 1 : d_.length[static_cast<size_t>(code)]; }
  void PutCode(int code, BitWriter& out, uint64_t& total) const;
  uint8_t PutString(int code, uint8_t* out) const;

  MlzStrings d_;
  Counters c_;
  Index index_;

  // Save/restore: the counters as they were, and the strings below the
  // saved next code that the attempt overwrote (only after a reset inside
  // it); the index undoes its own changes.
  bool saving_ = false;
  Counters saved_;
  std::vector<StringUndo> undo_;
  std::vector<int32_t> stack_;  // encoder's match search, reused
};

using MlzCoder = BasicMlzCoder<MlzChildIndex>;
using MlzProbeCoder = BasicMlzCoder<MlzProbeIndex>;
