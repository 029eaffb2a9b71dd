#include "api/coding_options.h"

#include "als/als_encoder.h"
#include "als/channel_permutation.h"
#include "als/coding_rules.h"

void ApplyCodingOptions(const CodingOptions& o, const AudioFormat& format, AlsEncoder& enc) {
  enc.SetAdaptiveOrder(o.adaptiveOrder ? 1 : 0);
  enc.SetJointStereo(o.jointStereo ? 0 : -1);
  // The input analysis may have switched the check on already; only -l adds to it.
  if (o.lsbCheck) enc.SetEmptyLsbCheck(1);
  int frameLength = enc.SetFrameLength(o.frameLength);
  int maxOrder = enc.SetMaxOrder(o.order);
  if (maxOrder == 0) enc.SetAdaptiveOrder(0);
  const int randomAccess = enc.SetRandomAccess(o.randomAccess);
  enc.SetRaLocation(o.unitSizeLocation);
  enc.SetBgmc(o.bgmc ? 1 : 0);
  enc.SetMccGroups(o.twoMethodsGroups);
  enc.SetLtp(o.ltp ? 1 : 0);
  enc.SetBlockSwitching(o.blockSwitching);
  enc.SetCrc(o.crc ? 1 : 0);
  const int z = enc.SetRlsLms(o.rlsLms);
  // With -z, RLS-LMS takes precedence: -s and -t are ignored altogether
  // (the header step drops the groups), so -s leaves joint stereo on.
  if (o.mccOnlyGroups != 0 && z == 0) {
    enc.SetMccOnly(enc.SetMccGroups(o.mccOnlyGroups) != 0 ? 1 : 0);
    enc.SetJointStereo(-1);
  }

  if (o.preset7) {
    PresetInput in;
    in.rate = format.sampleRate;
    in.frameLength = frameLength;
    in.maxOrder = maxOrder;
    in.orderOption = o.order;
    in.levelOption = o.blockSwitching;
    in.randomAccess = randomAccess;
    const PresetResult out = ApplyPreset7(in);
    enc.SetAdaptiveOrder(out.adaptiveOrder);
    enc.SetBgmc(out.bgmc);
    enc.SetEmptyLsbCheck(out.lsbCheck);
    enc.SetBlockSwitching(out.blockSwitching);
    maxOrder = enc.SetMaxOrder(out.maxOrder);
    if (maxOrder == 0) enc.SetAdaptiveOrder(0);
    frameLength = enc.SetFrameLength(out.frameLength);
  }

  enc.SetAcf(o.acfMode, o.acfGain);
  enc.SetMlz(o.mlz ? 1 : 0);

  const int channels = static_cast<int>(format.channels);
  // A list that is no permutation of all channels would drop or invent a
  // channel: code without rearrangement instead.
  if (channels > 2 && o.channelOrder.size() >= 3 && IsChannelPermutation(o.channelOrder, channels, 1))
    enc.SetChannelOrder(static_cast<int>(o.channelOrder.size()), o.channelOrder.data());
}

bool TwoMethodsWithoutJointStereo(const EncoderSettings& s) {
  // Under -z RLS-LMS takes precedence and -t is ignored.
  return s.mccGroups != 0 && !s.mccOnly && s.jointStereo < 0 && s.channels > 1 && s.rlsLms == 0;
}

const char* const TwoMethodsRefusal =
    "\n-t cannot be combined with -i: the two methods mode chooses between joint stereo and"
    "\nmulti-channel coding in every frame (use -s# for multi-channel coding alone).\n";
