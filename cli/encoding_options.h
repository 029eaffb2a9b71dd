#pragma once
#include "cli/option_lookup.h"
#include "io/audio_format.h"

class AlsEncoder;
struct EncoderSettings;

// Hands the raw-format options -C, -S, -W, -F, -M, -H and -T (in this order)
// to the encoder; called only with -R.
void ApplyRawFormatOptions(const ArgList& args, AlsEncoder& enc);

// Hands the encoding options to the encoder in their fixed order: -a, -i, -l,
// -n, -o, -r, -u, -b, -t, -p, -g, -e, -s, -z, then the -7 preset, then -f and,
// for more than two channels, -m. Returns false when -f is unusable; the
// caller then refuses the run.
bool ApplyEncodingOptions(const ArgList& args, const AudioFormat& format, AlsEncoder& enc);

// Whether the settings ask for the two-methods mode without joint stereo (-t
// with -i, no -s, no -z): its frames choose between joint stereo and multi-channel
// coding, and a stream without joint stereo has no place for that choice, so
// the run is refused (TwoMethodsRefusal is the message) rather than quietly
// coding every frame with multi-channel coding.
bool TwoMethodsWithoutJointStereo(const EncoderSettings& s);
extern const char* const TwoMethodsRefusal;
