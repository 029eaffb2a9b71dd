#pragma once
#include <cstdint>
#include <vector>

#include "core/bit_reader.h"
#include "tools/rlslms_coding.h"
#include "tools/rlslms_fields.h"

// Run state of RLS-LMS coding on each side: the active parameter set, one
// cascade state per channel, the pair-mode flag, and the extension flags that
// decide when the set is sent and the states are reset.
//
// Encoder, per frame:
//   BeginFrame(randomAccess)
//   for each single channel or pair, in channel order:
//     EncodeChannel / EncodePair          (then the LTP trial, order 10)
//     UnitFields()                        fields of the unit's first and second block
//     write the block(s); if one is larger than ExceedsRawSize allows and
//     Fallback() returns true, code and write the unit again (same calls)
//     UnitWritten()
// Decoder, per frame:
//   BeginFrame(randomAccess)
//   for each single channel or pair: parse its block(s), calling
//     ReadBlockFields after each block's residual (zero and constant blocks
//     too; or Received with what the parser read), then DecodeChannel /
//     DecodePair
//   EndFrame()

// The encoder's message for a negative block size of a pair (the two sizes).
constexpr char kRlsLmsSizeErrorFormat[] = "ALS file size error com %d %d \t";

// Joint bit and extension flags one block carries.
struct RlsLmsFieldValues {
  uint8_t jointBit = 0;
  uint8_t extensionFlags = 0;
};

class RlsLmsEncoderRun {
 public:
  // mode: the -z value (above 4 acts as 4); rateClass from RlsLmsRateClass.
  RlsLmsEncoderRun(int channels, int mode, int rateClass, int intResolution);

  // Frame start: reloads the table's set. A random-access frame, the first
  // frame and the frame after a fallback send the set (extension flags 7) and
  // reset every channel they code.
  void BeginFrame(bool randomAccess);

  RlsLmsBlock EncodeChannel(int c, const int32_t* x, int32_t* residual, int n);
  // Channels c and c + 1.
  RlsLmsPairBlocks EncodePair(int c, const int32_t* a, const int32_t* b, int32_t* residualA,
                              int32_t* residualB, int n);

  struct Unit {
    RlsLmsFieldValues first, second;  // a single channel uses `first`
  };
  // The fields of the unit just coded: the first block carries the current
  // extension flags, the second none (both carry them when the unit is
  // written again after a fallback). The joint bit is the pair-mode flag.
  Unit UnitFields() const;
  // The unit's blocks are final: the extension flags go to 0, except after a
  // fallback, which leaves them at 7 for the next unit of the frame.
  void UnitWritten();

  // True when a block of n samples coded into `bytes` bytes is larger than
  // the raw samples (resolution * n / 8 bytes).
  static bool ExceedsRawSize(int64_t bytes, int resolution, int n);
  // Switches to the fallback set for the rest of the frame with the extension
  // flags at 7 and the states reset; the next frame resets and sends its set
  // again. Returns false when that set and the reset are already in force, so
  // that coding the unit again could not change it.
  bool Fallback();

  // The pair-mode flag to start from (RlsLmsPairModeAfter): a run that
  // starts at a random-access frame, apart from the frames before it, takes
  // the flag they leave, which decides the joint bit of a pair whose blocks
  // are both zero or constant blocks.
  void SetPairMode(uint8_t mode) { pairMode_ = mode; }
  uint8_t PairMode() const { return pairMode_; }

  const RlsLmsParams& Params() const { return params_; }
  bool FrameResets() const { return reset_; }
  uint8_t ExtensionFlags() const { return flags_; }

 private:
  std::vector<RlsLmsChannelState> states_;
  RlsLmsParams params_;
  int mode_, rateClass_, intResolution_;
  uint8_t flags_ = kRlsLmsExtensionAll;  // the run starts by sending its set
  bool reset_ = true;
  bool rewriting_ = false;  // the current unit is coded again after a fallback
  bool resync_ = false;     // a fallback happened: the next frame starts afresh
  uint8_t pairMode_ = 0;
};

class RlsLmsDecoderRun {
 public:
  explicit RlsLmsDecoderRun(int channels);

  void BeginFrame(bool randomAccess);
  // Reads one block's fields: the joint bit, and extension groups, which
  // change the active set at once. Received flags hold until the frame ends
  // or a later block of the frame brings others.
  RlsLmsBlockFields ReadBlockFields(BitReader& r);
  // The same for fields a block parser has read: `active` is the set with
  // the block's groups applied (parsed from Params()).
  void Received(const RlsLmsBlockFields& f, const RlsLmsParams& active);
  // x (and a, b) hold the parsed blocks and receive the samples. A unit is
  // reset in a random-access frame and when the flags received in this frame
  // are 7. A pair uses the joint bit read last, that of its second block.
  void DecodeChannel(int c, int32_t* x, int n, RlsLmsBlockKind kind);
  void DecodePair(int c, int32_t* a, int32_t* b, int n, RlsLmsBlockKind kindA, RlsLmsBlockKind kindB);
  void EndFrame();

  const RlsLmsParams& Params() const { return params_; }
  bool UnitResets() const { return randomAccess_ || received_ == kRlsLmsExtensionAll; }

 private:
  std::vector<RlsLmsChannelState> states_;
  RlsLmsParams params_;  // empty until a block brings a set
  bool randomAccess_ = false;
  uint8_t received_ = 0;
  uint8_t jointBit_ = 0;
  uint8_t pairMode_ = 0;
};
