#include "cli/decode_flow.h"

#include <cstdio>

#include "cli/mp4_runs.h"
#include "cli/output_name.h"

int RunDecoding(RunContext& ctx) {
  if (ctx.singleFile && !IsCompressedFileName(ctx.input)) {
    std::fprintf(stderr, "\nFile %s does't seem to be an ALS file (.als or .mp4)!\n", ctx.input.c_str());
    return 2;
  }
  ctx.mp4 = IsMp4Run(ctx.mp4, true, ctx.singleFile, ctx.input, ctx.output);
  if (const int refused = CheckMp4Run(ctx)) return refused;
  // The decoding steps arrive with the decoder object.
  std::fprintf(stderr, "\nDecompression is not available yet.\n");
  return 1;
}
