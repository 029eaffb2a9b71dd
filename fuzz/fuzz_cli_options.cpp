// Fuzz target: the command-line readers. The input is an argument vector,
// one argument per line. It runs the argument rules, the option lookups, the
// -m and -f parsers, the output naming and the hand-over of every option to
// an encoder (raw-format options included), then the header derivation on
// the settings that result, for a few sample counts. Nothing may crash or
// overflow, and what the readers return must keep to their own rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "als/als_encoder.h"
#include "als/header_derivation.h"
#include "cli/arguments.h"
#include "cli/channel_list.h"
#include "cli/encoding_options.h"
#include "cli/float_options.h"
#include "cli/option_lookup.h"
#include "cli/output_name.h"
#include "fuzz/fuzz_check.h"

namespace {

ArgList SplitLines(const uint8_t* data, size_t size) {
  ArgList args{"orvane20"};
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      args.push_back(cur);
      cur.clear();
    } else if (data[i] != 0) {  // a C string cannot hold a zero byte
      cur.push_back(static_cast<char>(data[i]));
    }
  }
  if (!cur.empty()) args.push_back(cur);
  return args;
}

void CheckArguments(const ArgList& args) {
  const Arguments a = ParseArguments(args);
  if (a.action != ArgAction::kRun) return;
  if (a.singleFile) FUZZ_CHECK(a.output.empty());
  // Only a lone "-" is a standard stream.
  FUZZ_CHECK(a.inputIsStd == (a.input == "-") && a.outputIsStd == (a.output == "-"));
  std::string out;
  if (EncodeOutputName(a.input, false, out)) FUZZ_CHECK(out.size() >= 4 && out.compare(out.size() - 4, 4, ".als") == 0);
  if (EncodeOutputName(a.input, true, out)) FUZZ_CHECK(out.size() >= 4 && out.compare(out.size() - 4, 4, ".mp4") == 0);
  if (IsCompressedFileName(a.input)) {
    for (int type : {0, 1, 2, 3, 4, 5, 15, 7, -1, 255}) FUZZ_CHECK(!DecodeOutputName(a.input, type).empty());
  }
  IsMp4Run(HasOption(args, "-MP4"), HasOption(args, "-x"), a.singleFile, a.input, a.output);
}

void CheckChannelList(const ArgList& args) {
  for (int channels : {-1, 0, 1, 2, 3, 4, 6, 8, 65536}) {
    std::vector<int> values;
    const int n = ParseChannelList(args, channels, values);
    FUZZ_CHECK(n >= 0 && n == static_cast<int>(values.size()) && n <= (channels > 0 ? channels : 0));
    if (IsUsableChannelList(values, channels)) {
      FUZZ_CHECK(n == channels && n >= 3);
      std::vector<bool> seen(static_cast<size_t>(channels));
      for (int v : values) {
        FUZZ_CHECK(v >= 1 && v <= channels && !seen[static_cast<size_t>(v - 1)]);
        seen[static_cast<size_t>(v - 1)] = true;
      }
    }
  }
}

void CheckFloatOptions(const ArgList& args) {
  FloatArguments fo;
  if (ParseFloatOptions(args, fo)) {
    FUZZ_CHECK(fo.acfMode >= 0 && fo.acfMode <= 3 && (fo.mlz == 0 || fo.mlz == 1));
    if (fo.acfMode == 3) FUZZ_CHECK(fo.acfGain == fo.acfGain && fo.acfGain != 0.0f);
  }
}

// The settings an encoder stores must keep to the setters' ranges, and the
// header derivation must cope with whatever they are.
void CheckEncoderOptions(const ArgList& args) {
  AlsEncoder enc;
  if (HasOption(args, "-R")) ApplyRawFormatOptions(args, enc);
  AudioFormat format;
  format.channels = static_cast<uint32_t>(enc.GetChannels());
  format.sampleRate = enc.GetSampleRate();
  format.resolution = enc.GetResolution();
  if (!ApplyEncodingOptions(args, format, enc)) return;
  const EncoderSettings& s = enc.Settings();
  FUZZ_CHECK(s.frameLength == 0 || (s.frameLength >= 32 && s.frameLength <= 65536));
  FUZZ_CHECK(s.maxOrder >= 0 && s.maxOrder <= 1023);
  FUZZ_CHECK(s.bsLevel >= 0 && s.bsLevel <= 5);
  FUZZ_CHECK(s.acfMode >= 0 && s.acfMode <= 3);
  FUZZ_CHECK(s.channels >= 1 && s.channels <= 65536);
  FUZZ_CHECK(s.sampleRate >= 1);
  FUZZ_CHECK(s.randomAccess >= -1);
  if (!s.channelOrder.empty()) FUZZ_CHECK(static_cast<int32_t>(s.channelOrder.size()) == s.channels);

  for (int64_t samples : {int64_t(0), int64_t(1), int64_t(44100), int64_t(0xFFFFFFFE), int64_t(1) << 40}) {
    EncoderSettings copy = s;
    copy.samples = samples;
    DerivedStream d;
    const int rc = DeriveStream(copy, false, d);
    FUZZ_CHECK(rc == 0 || rc == -3 || rc == -5 || rc == -6);
    if (rc != 0) continue;
    const int64_t n = copy.frameLength;
    FUZZ_CHECK(n >= 32 && n <= 65536 && n % (int64_t(1) << copy.bsLevel) == 0);
    FUZZ_CHECK(d.frames * n >= samples && (d.frames == 0 || (d.frames - 1) * n < samples));
    FUZZ_CHECK(d.raDistance >= 0 && d.raDistance <= 255);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const ArgList args = SplitLines(data, size);
  CheckArguments(args);
  CheckChannelList(args);
  CheckFloatOptions(args);
  CheckEncoderOptions(args);
  for (const char* prefix : {"-n", "-o", "-r", "-u", "-t", "-g", "-s", "-z", "-C", "-W", "-F", "-H", "-T"})
    OptionValue(args, prefix, 0);
  return 0;
}
