#pragma once
#include "cli/option_lookup.h"
#include "io/audio_format.h"

class AlsEncoder;

// Hands the raw-format options -C, -S, -W, -F, -M, -H and -T (in this order)
// to the encoder; called only with -R.
void ApplyRawFormatOptions(const ArgList& args, AlsEncoder& enc);

// Hands the encoding options to the encoder in their fixed order: -a, -i, -l,
// -n, -o, -r, -u, -b, -t, -p, -g, -e, -s, -z, then the -7 preset, then -f and,
// for more than two channels, -m. Returns false when -f is unusable; the
// caller then refuses the run.
bool ApplyEncodingOptions(const ArgList& args, const AudioFormat& format, AlsEncoder& enc);
