#include "cli/mp4_runs.h"

#include <cstdio>

int CheckMp4Run(const RunContext& ctx) {
  if (!ctx.mp4) return 0;
  std::fprintf(stderr, "\nMP4 file format is not supported yet.\n");
  return 1;
}
