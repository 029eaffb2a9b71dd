#include "cli/compress_steps.h"

#include <cstdio>

// Compression arrives with the frame coder.
int CompressAnalysedInput(RunContext&, AlsEncoder&, const AudioFormat&) {
  std::fprintf(stderr, "\nCompression is not available yet.\n");
  return 1;
}
