#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "float/float_frame.h"
#include "float/float_state.h"

// The float section of a frame: a bit stream, most significant bit first,
// padded with zero bits once, at its end, to a whole byte:
//   multiplier present (1)
//   per channel: [new multiplier flag (1), [its 23 mantissa bits]],
//                byte count u (2), raw words present (1), shift changed (1),
//                [shift code (8)],
//                [raw words compressed (1), MLZ codes or 32 bits per raw sample],
//                [differences compressed (1), MLZ codes or J bits per other sample]
// The frame carries it after its integer data as a 32-bit big-endian byte
// count and the bytes.

// Work buffers for the two data blocks of a channel, sized for one frame.
struct FloatScratch {
  std::vector<uint8_t> bytes;  // block bytes handed to / received from MLZ
  std::vector<uint8_t> valid;  // their valid-bit counts
  std::vector<uint8_t> codes;  // MLZ codes of one attempt
  void Init(int frameLength);
};

// Result of reading a section. ok = false: the MLZ data of a block did not
// decode to the byte count the block needs; the run then ends after printing
// FloatErrorText (exit status 1).
struct FloatStatus {
  bool ok = true;
  int produced = 0;  // bytes MLZ produced
  int expected = 0;  // bytes the block needs
  bool overrun = false;  // the fields ran past the section's bytes: it is truncated or damaged
};

// " ERR(produced,expected)\n".
std::string FloatErrorText(const FloatStatus& s);

// Upper bound of a section's bytes for C channels of n samples, with the
// four spare bytes a BitWriter needs.
size_t FloatSectionCapacity(int channels, int n);

// Encoder: writes the section of frame f (after FloatSplit on every channel)
// and makes st the state the decoder will have after reading it. With mlz,
// each data block is MLZ coded when that is shorter than its plain form;
// otherwise the dictionary is left as it was. At a random-access frame
// st.RandomAccessReset() must have run before the frame's analysis.
void WriteFloatFrame(const FloatFrame& f, FloatState& st, bool mlz, FloatScratch& s, BitWriter& w);

// Decoder: reads the section into f for the frame's n samples per channel,
// given the integer parts already decoded (I = 0 marks the raw samples).
// Reads fields from the first bit of the section and ignores what follows the
// last field (the padding). At a random-access frame st.RandomAccessReset()
// must run first.
FloatStatus ReadFloatFrame(FloatFrame& f, FloatState& st, const int32_t* const* intParts, int n, FloatScratch& s,
                           BitReader& r);
