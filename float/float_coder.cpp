/*
 * Runs the float coding of a frame on buffers that Init sizes once. The encoder's AnalyseFrame
 * leaves its result in frame_, from which WriteSection produces the bytes; the decoder's
 * ReadSection fills the same frame_ for Reconstruct. state_ links successive frames, so frames
 * must be processed in order.
 */
#include "float/float_coder.h"

#include "float/float_split.h"

void FloatCoder::Init(int channels, int frameLength) {
  state_.Init(channels);
  frame_.Init(channels, frameLength);
  scratch_.Init(frameLength);
  section_.assign(FloatSectionCapacity(channels, frameLength), 0);
}

int FloatCoder::AnalyseFrame(const uint32_t* const* words, int32_t* const* intParts, int n, bool randomAccess,
                             const FloatOptions& options) {
  // Checked before anything changes, so a refused length leaves state and frame as they were.
  if (n < 0 || n > frame_.capacity) return -1;
  if (randomAccess) state_.RandomAccessReset();
  // Multipliers are chosen for all channels first; the loop then needs each channel's integer
  // parts before FloatSplit can run on them.
  AcfSelect(words, n, frame_, state_, options);
  for (size_t c = 0; c < frame_.ch.size(); ++c) {
    ChooseIntegerParts(words[c], n, static_cast<int>(c), frame_, state_, options, intParts[c]);
    FloatSplit(frame_.ch[c], words[c], intParts[c], n);
  }
  return 0;
}

size_t FloatCoder::WriteSection(bool mlz) {
  BitWriter w;
  InitBits(section_.data(), section_.size(), 1, w);
  WriteFloatFrame(frame_, state_, mlz, scratch_, w);
  return FinishBits(w);
}

FloatStatus FloatCoder::ReadSection(const uint8_t* bytes, size_t count, const int32_t* const* intParts, int n,
                                    bool randomAccess) {
  if (n < 0 || n > frame_.capacity) {
    FloatStatus s;
    s.ok = false;
    return s;
  }
  if (randomAccess) state_.RandomAccessReset();
  BitReader r;
  InitBits(bytes, count, r);
  FloatStatus st = ReadFloatFrame(frame_, state_, intParts, n, scratch_, r);
  st.overrun = r.overrun;
  return st;
}

void FloatCoder::Reconstruct(const int32_t* const* intParts, uint32_t* const* words) const {
  for (size_t c = 0; c < frame_.ch.size(); ++c) FloatReconstruct(frame_.ch[c], intParts[c], frame_.length, words[c]);
}
