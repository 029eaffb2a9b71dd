#include "cli/run.h"

#include <cstdio>

int RunOrvane(int, char**) {
  std::fprintf(stderr, "Usage: orvane20 [options] infile [outfile]\nFor help, type: orvane20 -h\n");
  return 1;
}
