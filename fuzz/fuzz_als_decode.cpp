// Fuzz target: decoding a whole ALS stream held in a file made from the
// input: header checks, preparation (PCM header out, trailer, CRC, unit
// table), every frame and the finishing step, writing the PCM file to a
// second memory file, or, for inputs of odd length, as the verification pass
// does, without an output file; some as streams rebuilt from an MP4 file.
// A stream may be refused or decode to wrong samples, but nothing may crash
// or hang, the result must be one the run flows know, a complete decode must
// write exactly the PCM file the header describes, and the input file must
// stay as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "als/als_decoder.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemFile in("als");
  static MemFile out("pcm");
  in.Fill(data, size);
  const bool verify = size % 2 == 1;

  int64_t result = 0;
  int64_t expected = -1;
  {
    // Every other pair of lengths runs as a stream rebuilt from an MP4 file,
    // whose 0xFFFFFFFF sizes and sample count come from the conversion's
    // record (here: made up, with the input itself as the source file).
    const bool fromMp4 = size % 4 >= 2;
    AlsMp4Options opts;
    if (fromMp4) {
      opts.sourcePath = in.Path();
      opts.totalSamples = size * 7 % 5000;
      opts.headerSize = size % 97;
      opts.headerOffset = size % 13;
      opts.trailerSize = size % 31;
      opts.trailerOffset = size % 17;
    }
    AlsDecoder dec;
    FUZZ_CHECK(dec.OpenInput(in.Path(), fromMp4) == 0);
    AudioFormat format;
    CodecProperties props;
    if (dec.ReadHeader(format, props, opts) != 0) return 0;
    // A few bytes may describe a valid stream of gigabytes (a zero block
    // stands for a whole block of silence in one byte): such streams are
    // decoded by the hostile-header tests, not here, where each input must
    // take milliseconds.
    const uint64_t C = format.channels;
    const uint64_t bufferLength = std::min<uint64_t>(props.frameLength, uint64_t(format.samples));
    if (C * (bufferLength + props.maxOrder) > (uint64_t(1) << 22) || C * uint64_t(format.samples) > (uint64_t(1) << 24))
      return 0;
    if (!verify) FUZZ_CHECK(dec.OpenOutput(out.Path()) == 0);
    result = dec.DecodeFile(opts);
    FUZZ_CHECK(result == 0 || result == 1 || result == -2);
    FUZZ_CHECK(dec.CloseFiles() == 0);
    const int64_t bytesPerSample = format.resolution / 8;
    expected = format.headerSize + format.samples * format.channels * bytesPerSample + format.trailerSize;
  }
  if (!verify && result >= 0) FUZZ_CHECK(out.Size() == expected);
  FUZZ_CHECK(in.Size() == static_cast<int64_t>(size));
  const std::string after = in.Contents(size);
  FUZZ_CHECK(after.size() == size && (size == 0 || std::memcmp(after.data(), data, size) == 0));
  return 0;
}
