// Fuzz target: nothing is lost. The first input bytes choose a raw PCM
// format (or a container) and a set of encoding options; the rest is the PCM
// file itself (header, audio, trailer). The file is compressed through the same option
// hand-over as the command line and the stream decoded again; the decoded
// file must equal the input byte for byte, and both steps must succeed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "als/als_decoder.h"
#include "als/als_encoder.h"
#include "cli/encoding_options.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/mem_file.h"

namespace {

constexpr size_t kOptionBytes = 8;

// Command line for the option bytes; also says how long the PCM file may be.
// With the top bit of the first byte the file is a container (WAVE, AIFF,
// Wave64, RF64) recognised by content; otherwise it is raw, in the format
// the other option bytes give.
ArgList OptionsFromBytes(const uint8_t* o, size_t pcmBytes, size_t& usable) {
  const int channels = 1 + o[0] % 8;
  ArgList a{"orvane20"};
  if (o[0] & 0x80) {
    usable = pcmBytes;
  } else {
    // The top three bits of the second byte all set: 32-bit float samples (-S1).
    const bool floating = o[1] >= 0xE0;
    const int bits = floating ? 32 : 1 + o[1] % 32;
    const int width = (bits + 7) / 8;
    const size_t header = std::min<size_t>(o[2] % 64, pcmBytes);
    const size_t trailer = std::min<size_t>(o[3] % 16, pcmBytes - header);
    const size_t frameBytes = static_cast<size_t>(channels * width);
    const size_t audio = pcmBytes - header - trailer;
    usable = header + trailer + audio / frameBytes * frameBytes;
    a.insert(a.end(), {"-R", "-C" + std::to_string(channels), "-W" + std::to_string(bits),
                       "-H" + std::to_string(header), "-T" + std::to_string(trailer)});
    if (floating) a.push_back("-S1");
  }
  // Float input (raw, or a float container): the -f mode from the top bits
  // of the fourth byte, modes 6 and 7 with a hexadecimal or a negative gain.
  const int fmode = o[3] >> 5;
  a.push_back("-f" + std::to_string(fmode));
  if (fmode >= 6) a.push_back(o[3] & 16 ? "0x801234" : "-1.375");
  const uint8_t f = o[4];
  if (f & 1) a.push_back("-M");
  if (f & 2) a.push_back("-b");
  if (f & 4) a.push_back("-a");
  if (f & 8) a.push_back("-i");
  if (f & 16) a.push_back("-e");
  if (f & 32) a.push_back("-l");
  // The top two bits: -7, or one of the tools (long-term prediction,
  // multi-channel coding alone or in the two methods mode).
  if ((f & 192) == 192) a.push_back("-7");
  if ((f & 192) == 64) a.push_back("-p");
  if ((f & 192) == 128) a.push_back(o[7] & 2 ? "-s2" : "-t2");
  a.push_back("-g" + std::to_string(o[5] % 6));
  static const int kOrders[] = {0, 1, 2, 3, 10, 15, 20, 32, 100, 1023};
  static const int kFrames[] = {0, 32, 40, 64, 100, 256, 1000, 4096};
  const int frame = kFrames[o[6] % 8];
  int order = kOrders[o[5] / 6 % 10];
  // A fixed order far above the block length is legal but costs O(order^2)
  // per block: keep each input fast.
  if (frame != 0 && frame < 1000 && order > 32) order = 32;
  a.push_back("-o" + std::to_string(order));
  a.push_back("-n" + std::to_string(frame));
  static const int kRandomAccess[] = {0, -1, 1, 3};
  a.push_back("-r" + std::to_string(kRandomAccess[o[6] / 8 % 4]));
  a.push_back("-u" + std::to_string(o[6] / 32 % 3));
  // RLS-LMS from the top four bits of o[3] (a raw trailer takes the low
  // four): modes 0 (off) to 4, long-term prediction from 10 up.
  const int z = (o[3] >> 4) % 5;
  if (z) a.push_back("-z" + std::to_string(z));
  if (o[3] >> 4 >= 10) a.push_back("-p");
  if (channels > 2 && (o[7] & 1)) {
    // A rotation of the channels: always a permutation.
    std::string m = "-m";
    for (int c = 0; c < channels; ++c) m += (c ? "," : "") + std::to_string((c + o[7] / 2) % channels + 1);
    a.push_back(m);
  }
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kOptionBytes) return 0;
  static MemFile pcm("pcm");
  static MemFile als("als");
  static MemFile back("back");
  size_t usable = 0;
  ArgList args = OptionsFromBytes(data, size - kOptionBytes, usable);
  const uint8_t* file = data + kOptionBytes;
  pcm.Fill(file, usable);

  {
    AlsEncoder enc;
    FUZZ_CHECK(enc.OpenInput(pcm.Path()) == 0);
    const bool raw = HasOption(args, "-R");
    if (raw) ApplyRawFormatOptions(args, enc);
    AudioFormat format;
    if (enc.AnalyseInput(format) != 0) {
      FUZZ_CHECK(!raw);  // raw input of whole sample frames is always accepted
      return 0;
    }
    FUZZ_CHECK(ApplyEncodingOptions(args, format, enc));
    FUZZ_CHECK(enc.OpenOutput(als.Path(), false, false) == 0);
    FUZZ_CHECK(enc.EncodeFile() == 0);
    FUZZ_CHECK(enc.CloseFiles() == 0);
  }
  {
    AlsDecoder dec;
    FUZZ_CHECK(dec.OpenInput(als.Path(), false) == 0);
    AudioFormat format;
    CodecProperties props;
    AlsMp4Options opts;
    FUZZ_CHECK(dec.ReadHeader(format, props, opts) == 0);
    FUZZ_CHECK(dec.OpenOutput(back.Path()) == 0);
    FUZZ_CHECK(dec.DecodeFile(opts) == 0);
    FUZZ_CHECK(dec.CloseFiles() == 0);
  }
  const std::string restored = back.Contents(usable + 1);
  FUZZ_CHECK(restored.size() == usable && (usable == 0 || std::memcmp(restored.data(), file, usable) == 0));
  return 0;
}
