#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "float/acf_select.h"
#include "float/float_frame.h"
#include "float/float_section.h"
#include "float/float_state.h"

// The float coding of a run, one object per side (or per frame job): the
// state carried between frames, one frame's working data and the section
// buffer, all allocated by Init.
//
// Encoder, per frame (channels in coded order, i.e. after any -m
// rearrangement; n <= the frame length given to Init):
//   1. AnalyseFrame(words, intParts, n, randomAccess, options), options from
//      -f# (acfMode = # >> 1, mlz = # & 1, gain = the -f6 / -f7 argument).
//      words[c][0..n): the frame's float samples as bit patterns, assembled
//      from the file in its own byte order. Fills intParts[c][0..n), the
//      frame layer's sample arrays, with integer parts in -2^23 .. 2^23 - 1;
//      the frame layer codes them like 24-bit samples (W_int = 24).
//   2. WriteSection(mlz), before the next frame's AnalyseFrame (the next
//      analysis builds on the multipliers and shifts this one sends), at any
//      point relative to the frame's integer coding: returns the section's
//      byte count; Section() holds the bytes until the next WriteSection.
//      The frame carries them after its channel data as a 32-bit big-endian
//      count and the bytes (both counted in the frame's and the random-access
//      unit's size). Every frame has a section, of at least one byte.
// Decoder, per frame, after the integer samples are decoded:
//   1. ReadSection(bytes, count, intParts, n, randomAccess), intParts the
//      decoded integer samples (0 marks a raw sample); on failure (or an n
//      outside 0 .. frame length) the caller prints FloatErrorText(status) on
//      the standard output and ends the run with exit status 1. A status
//      that is ok but overrun read fields beyond `count` bytes (as zeros):
//      the section is truncated or damaged.
//   2. Reconstruct(intParts, words): the frame's float patterns, which the
//      frame layer puts back in output channel order and packs in the file's
//      byte order.
// At a random-access frame pass randomAccess = true on both sides: the
// multipliers, shifts and the MLZ dictionary start over (the encoder's retry
// counters do not).
class FloatCoder {
 public:
  void Init(int channels, int frameLength);

  // Encoder. Returns 0, or -1 when n is outside 0 .. frame length.
  int AnalyseFrame(const uint32_t* const* words, int32_t* const* intParts, int n, bool randomAccess,
                   const FloatOptions& options);
  size_t WriteSection(bool mlz);
  const uint8_t* Section() const { return section_.data(); }

  // Decoder.
  FloatStatus ReadSection(const uint8_t* bytes, size_t count, const int32_t* const* intParts, int n,
                          bool randomAccess);
  void Reconstruct(const int32_t* const* intParts, uint32_t* const* words) const;

  FloatState& State() { return state_; }
  const FloatState& State() const { return state_; }
  const FloatFrame& Frame() const { return frame_; }

 private:
  FloatState state_;
  FloatFrame frame_;
  FloatScratch scratch_;
  std::vector<uint8_t> section_;
};
