#include "cli/verify_flow.h"

#include <cstdio>

// The check arrives with the decoder object.
int VerifyEncoding(RunContext&, AlsEncoder&) {
  std::fprintf(stderr, "\nThe -c check is not available yet.\n");
  return -1;
}
