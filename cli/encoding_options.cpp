/*
 * Translates command-line options into encoder settings. The raw-format options go straight to the
 * encoder's setters, while the encoding options are first gathered in a CodingOptions and handed
 * over in one call to ApplyCodingOptions.
 */
#include "cli/encoding_options.h"

#include <vector>

#include "als/als_encoder.h"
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
  FloatArguments fo;
  // Parsed before anything reaches the encoder, so a refusal has nothing to undo.
  if (!ParseFloatOptions(args, fo)) return false;
  CodingOptions o;
  o.adaptiveOrder = HasOption(args, "-a");
  // Joint stereo and the CRC are on unless -i and -e switch them off, hence the negations.
  o.jointStereo = !HasOption(args, "-i");
  o.lsbCheck = HasOption(args, "-l");
  o.frameLength = OptionValue(args, "-n", 0);
  // The default of -1 keeps a missing -o apart from an explicit order 0.
  o.order = OptionValue(args, "-o", -1);
  o.randomAccess = OptionValue(args, "-r", 0);
  o.unitSizeLocation = OptionValue(args, "-u", 0);
  o.bgmc = HasOption(args, "-b");
  o.twoMethodsGroups = OptionValue(args, "-t", 0);
  o.ltp = HasOption(args, "-p");
  o.blockSwitching = OptionValue(args, "-g", 0);
  o.crc = !HasOption(args, "-e");
  o.mccOnlyGroups = OptionValue(args, "-s", 0);
  o.rlsLms = OptionValue(args, "-z", 0);
  o.preset7 = HasOption(args, "-7");
  o.acfMode = fo.acfMode;
  o.acfGain = fo.acfGain;
  o.mlz = fo.mlz == 1;
  const int channels = static_cast<int>(format.channels);
  if (channels > 2) ParseChannelList(args, channels, o.channelOrder);
  ApplyCodingOptions(o, format, enc);
  return true;
}
