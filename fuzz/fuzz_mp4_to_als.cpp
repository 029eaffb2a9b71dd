// Fuzz target: an MP4 file of arbitrary bytes converted into a bare stream,
// with the options the input's length picks (the unit sizes restored in
// front of the units, in a table or not at all; sizes kept outside or the
// items copied in). The conversion may refuse the file, but nothing may
// crash, hang or take memory the input does not have; the result must be
// one of the conversion's values, and a converted stream cannot be more
// than a small multiple of the file (every sample, item and unit size comes
// from bytes the file has).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "fuzz/mem_file.h"
#include "mp4/als_mp4_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemFile in("mp4");
  static MemFile out("als");
  in.Fill(data, size);
  out.Fill(nullptr, 0);
  AlsMp4Options o;
  o.stripRauSize = 1;
  o.rauMode = static_cast<uint16_t>(size % 3);
  o.callerKeepsSizes = (size / 3) % 2 == 0;
  o.inputPath = in.Path();
  o.outputPath = out.Path();
  const A2MERR result = ConvertMp4ToAls(o);
  FUZZ_CHECK(result >= A2MERR_NONE && result <= A2MERR_RAU_TOO_BIG);
  FUZZ_CHECK(out.Size() <= 16 * static_cast<int64_t>(size) + 64);
  if (result == A2MERR_NONE) FUZZ_CHECK(o.sourcePath == in.Path());
  FUZZ_CHECK(in.Size() == static_cast<int64_t>(size));
  return 0;
}
