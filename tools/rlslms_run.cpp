/*
 * Carries the parameter set, channel states and extension flags across blocks and frames for both
 * coding directions. The encoder picks its set and reset at frame start, codes units with them,
 * and clears the flags once a unit is final. The decoder takes its set from the block fields, so a
 * unit's fields must be read before its samples are decoded.
 */
#include "tools/rlslms_run.h"

#include "tools/rlslms_tables.h"

RlsLmsEncoderRun::RlsLmsEncoderRun(int channels, int mode, int rateClass, int intResolution)
    : states_(static_cast<size_t>(channels > 0 ? channels : 0)),
      params_(RlsLmsLoadParams(mode, rateClass)),
      mode_(mode),
      rateClass_(rateClass),
      intResolution_(intResolution) {}

void RlsLmsEncoderRun::BeginFrame(bool randomAccess) {
  if (randomAccess || resync_) flags_ = kRlsLmsExtensionAll;
  resync_ = false;
  rewriting_ = false;
  params_ = RlsLmsLoadParams(mode_, rateClass_);
  // Latched for the whole frame: UnitWritten clears flags_ after the first unit, yet the channels
  // that follow must still reset.
  reset_ = flags_ == kRlsLmsExtensionAll;
}

RlsLmsBlock RlsLmsEncoderRun::EncodeChannel(int c, const int32_t* x, int32_t* residual, int n) {
  return RlsLmsEncodeChannel(x, residual, n, states_[c], params_, reset_, intResolution_);
}

RlsLmsPairBlocks RlsLmsEncoderRun::EncodePair(int c, const int32_t* a, const int32_t* b, int32_t* residualA,
                                              int32_t* residualB, int n) {
  return RlsLmsEncodePair(a, b, residualA, residualB, n, states_[c], states_[c + 1], params_, reset_, pairMode_,
                          intResolution_);
}

RlsLmsEncoderRun::Unit RlsLmsEncoderRun::UnitFields() const {
  Unit u;
  u.first = {pairMode_, flags_};
  u.second = {pairMode_, rewriting_ ? flags_ : uint8_t{0}};
  return u;
}

void RlsLmsEncoderRun::UnitWritten() {
  // After a fallback the next unit sends the set once more in its first block; its own UnitWritten
  // then clears the flags.
  if (!rewriting_) flags_ = 0;
  rewriting_ = false;
}

bool RlsLmsEncoderRun::ExceedsRawSize(int64_t bytes, int resolution, int n) {
  // Equal size passes: 1000 samples of 16 bits allow 2000 bytes.
  return bytes > static_cast<int64_t>(resolution) * n / 8;
}

bool RlsLmsEncoderRun::Fallback() {
  // Ends the retry: a second call for the same unit returns false.
  if (reset_ && params_ == RlsLmsFallbackParams) return false;
  params_ = RlsLmsFallbackParams;
  flags_ = kRlsLmsExtensionAll;
  reset_ = true;
  rewriting_ = true;
  resync_ = true;
  return true;
}

RlsLmsDecoderRun::RlsLmsDecoderRun(int channels) : states_(static_cast<size_t>(channels > 0 ? channels : 0)) {}

void RlsLmsDecoderRun::BeginFrame(bool randomAccess) { randomAccess_ = randomAccess; }

RlsLmsBlockFields RlsLmsDecoderRun::ReadBlockFields(BitReader& r) {
  // Parsing starts from the set in force, so groups the block omits keep their values.
  RlsLmsParams active = params_;
  const RlsLmsBlockFields f = ReadRlsLmsFields(r, active);
  Received(f, active);
  return f;
}

void RlsLmsDecoderRun::Received(const RlsLmsBlockFields& f, const RlsLmsParams& active) {
  params_ = active;
  jointBit_ = f.jointBit;
  if (f.extensionPresent) received_ = f.extensionFlags;
}

void RlsLmsDecoderRun::DecodeChannel(int c, int32_t* x, int n, RlsLmsBlockKind kind) {
  RlsLmsDecodeChannel(x, n, kind, states_[c], params_, UnitResets());
}

void RlsLmsDecoderRun::DecodePair(int c, int32_t* a, int32_t* b, int n, RlsLmsBlockKind kindA,
                                  RlsLmsBlockKind kindB) {
  RlsLmsDecodePair(a, b, n, kindA, kindB, jointBit_, states_[c], states_[c + 1], params_, UnitResets(),
                   pairMode_);
}

void RlsLmsDecoderRun::EndFrame() {
  // Only the per-frame reset triggers are cleared; the set, channel states and pair mode carry
  // over.
  received_ = 0;
  randomAccess_ = false;
}
