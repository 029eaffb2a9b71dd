#pragma once
#include "api/coding_options.h"
#include "cli/option_lookup.h"
#include "io/audio_format.h"

class AlsEncoder;

// Hands the raw-format options -C, -S, -W, -F, -M, -H and -T (in this order)
// to the encoder; called only with -R.
void ApplyRawFormatOptions(const ArgList& args, AlsEncoder& enc);

// Hands the encoding options to the encoder in their fixed order: -a, -i, -l,
// -n, -o, -r, -u, -b, -t, -p, -g, -e, -s, -z, then the -7 preset, then -f and,
// for more than two channels, -m (api/coding_options.h). Returns false when
// -f is unusable; the caller then refuses the run, and the encoder is left
// as it was.
bool ApplyEncodingOptions(const ArgList& args, const AudioFormat& format, AlsEncoder& enc);

// TwoMethodsWithoutJointStereo and TwoMethodsRefusal: api/coding_options.h.
