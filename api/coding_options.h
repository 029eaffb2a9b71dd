#pragma once
#include <vector>

class AlsEncoder;
struct AudioFormat;
struct EncoderSettings;

// The encoding settings of a run, as the front end's options and the C
// API's setters give them; one translation into the encoder's settings for
// both.
struct CodingOptions {
  bool adaptiveOrder = false;  // -a
  bool jointStereo = true;     // -i switches it off
  bool lsbCheck = false;       // -l (the input analysis may switch it on too)
  int frameLength = 0;         // -n, 0 automatic
  int order = -1;              // -o, -1 the default
  int randomAccess = 0;        // -r
  int unitSizeLocation = 0;    // -u
  bool bgmc = false;           // -b
  int twoMethodsGroups = 0;    // -t#
  bool ltp = false;            // -p
  int blockSwitching = 0;      // -g
  bool crc = true;             // -e switches it off
  int mccOnlyGroups = 0;       // -s#
  int rlsLms = 0;              // -z
  bool preset7 = false;        // -7
  int acfMode = 1;             // -f: ACF mode 0..3, its gain and MLZ
  float acfGain = 0.0f;
  bool mlz = true;
  std::vector<int> channelOrder;  // -m, 1-based; used when it has one entry per channel (at least
                                  // three), each of them once
};

// Hands the settings to the encoder in their fixed order: -a, -i, -l, -n,
// -o, -r, -u, -b, -t, -p, -g, -e, -s, -z, then the -7 preset (from the
// input's rate), then -f and, for more than two channels, -m.
void ApplyCodingOptions(const CodingOptions& o, const AudioFormat& format, AlsEncoder& enc);

// Whether the settings ask for the two-methods mode without joint stereo (-t
// with -i, no -s, no -z): its frames choose between joint stereo and
// multi-channel coding, and a stream without joint stereo has no place for
// that choice, so the run is refused (TwoMethodsRefusal is the message)
// rather than quietly coding every frame with multi-channel coding.
bool TwoMethodsWithoutJointStereo(const EncoderSettings& s);
extern const char* const TwoMethodsRefusal;
