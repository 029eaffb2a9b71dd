// Fuzz target: decoding a whole ALS stream held in a file made from the
// input: header checks, preparation (PCM header out, trailer, CRC, unit
// table), every frame and the finishing step, writing the PCM file to a
// second memory file, or, for inputs of odd length, as the verification pass
// does, without an output file. A stream may be refused or decode to wrong
// samples, but nothing may crash or hang, the result must be one the run
// flows know, a complete decode must write exactly the PCM file the header
// describes, and the input file must stay as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "als/als_decoder.h"
#include "fuzz/mem_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemFile in("als");
  static MemFile out("pcm");
  in.Fill(data, size);
  const bool verify = size % 2 == 1;

  int64_t result = 0;
  int64_t expected = -1;
  {
    AlsDecoder dec;
    Check(dec.OpenInput(in.Path(), false) == 0);
    AudioFormat format;
    CodecProperties props;
    AlsMp4Options opts;
    if (dec.ReadHeader(format, props, opts) != 0) return 0;
    if (!verify) Check(dec.OpenOutput(out.Path()) == 0);
    result = dec.DecodeFile(opts);
    Check(result == 0 || result == 1 || result == -2);
    Check(dec.CloseFiles() == 0);
    const int64_t bytesPerSample = format.resolution / 8;
    expected = format.headerSize + format.samples * format.channels * bytesPerSample + format.trailerSize;
  }
  if (!verify && result >= 0) Check(out.Size() == expected);
  Check(in.Size() == static_cast<int64_t>(size));
  const std::string after = in.Contents(size);
  Check(after.size() == size && (size == 0 || std::memcmp(after.data(), data, size) == 0));
  return 0;
}
