#include "cli/encoding_options.h"

#include <vector>

#include "als/als_encoder.h"
#include "als/coding_rules.h"
#include "cli/channel_list.h"
#include "cli/float_options.h"

void ApplyRawFormatOptions(const ArgList& args, AlsEncoder& enc) {
  enc.SetRawMode(1);
  enc.SetChannels(OptionValue(args, "-C", 0));
  enc.SetSampleType(OptionValue(args, "-S", 0));
  enc.SetWordLength(OptionValue(args, "-W", 0));
  enc.SetSampleRate(OptionValue(args, "-F", 0));
  enc.SetMsbFirst(HasOption(args, "-M"));
  enc.SetHeaderSize(OptionValue(args, "-H", 0));
  enc.SetTrailerSize(OptionValue(args, "-T", 0));
}

bool ApplyEncodingOptions(const ArgList& args, const AudioFormat& format, AlsEncoder& enc) {
  enc.SetAdaptiveOrder(HasOption(args, "-a"));
  enc.SetJointStereo(HasOption(args, "-i") ? -1 : 0);
  // The input analysis may have switched the check on already; only -l adds to it.
  if (HasOption(args, "-l")) enc.SetEmptyLsbCheck(1);
  int frameLength = enc.SetFrameLength(OptionValue(args, "-n", 0));
  const int orderOption = OptionValue(args, "-o", -1);
  int maxOrder = enc.SetMaxOrder(orderOption);
  if (maxOrder == 0) enc.SetAdaptiveOrder(0);
  const int randomAccess = enc.SetRandomAccess(OptionValue(args, "-r", 0));
  enc.SetRaLocation(OptionValue(args, "-u", 0));
  enc.SetBgmc(HasOption(args, "-b"));
  enc.SetMccGroups(OptionValue(args, "-t", 0));
  enc.SetLtp(HasOption(args, "-p"));
  const int levelOption = OptionValue(args, "-g", 0);
  enc.SetBlockSwitching(levelOption);
  enc.SetCrc(!HasOption(args, "-e"));
  const int s = OptionValue(args, "-s", 0);
  const int z = enc.SetRlsLms(OptionValue(args, "-z", 0));
  // With -z, RLS-LMS takes precedence: -s and -t are ignored altogether
  // (the header step drops the groups), so -s leaves joint stereo on.
  if (s != 0 && z == 0) {
    enc.SetMccOnly(enc.SetMccGroups(s) != 0 ? 1 : 0);
    enc.SetJointStereo(-1);
  }

  if (HasOption(args, "-7")) {
    PresetInput in;
    in.rate = format.sampleRate;
    in.frameLength = frameLength;
    in.maxOrder = maxOrder;
    in.orderOption = orderOption;
    in.levelOption = levelOption;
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

  FloatArguments fo;
  if (!ParseFloatOptions(args, fo)) return false;
  enc.SetAcf(fo.acfMode, fo.acfGain);
  enc.SetMlz(fo.mlz == 1);

  const int channels = static_cast<int>(format.channels);
  if (channels > 2) {
    std::vector<int> list;
    ParseChannelList(args, channels, list);
    // A list that is no permutation of all channels would drop or invent a
    // channel: code without rearrangement instead.
    if (IsUsableChannelList(list, channels)) enc.SetChannelOrder(static_cast<int>(list.size()), list.data());
  }
  return true;
}

bool TwoMethodsWithoutJointStereo(const EncoderSettings& s) {
  // Under -z RLS-LMS takes precedence and -t is ignored.
  return s.mccGroups != 0 && !s.mccOnly && s.jointStereo < 0 && s.channels > 1 && s.rlsLms == 0;
}

const char* const TwoMethodsRefusal =
    "\n-t cannot be combined with -i: the two methods mode chooses between joint stereo and"
    "\nmulti-channel coding in every frame (use -s# for multi-channel coding alone).\n";
