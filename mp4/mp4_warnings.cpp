/*
 * Prints each warning as one fixed line to the stream the caller picks, and returns nothing.
 */
#include "mp4/mp4_warnings.h"

void WarnBufferSizeDbRange(uint32_t value, std::FILE* out) {
  std::fprintf(out, "***** WARNING: bufferSizeDB exceeds 24-bit range (%u) *****\n", value);
}

void WarnRauSizeStripped(std::FILE* out) {
  std::fprintf(out, "***** WARNING: Random access is enabled, but RAU size information has been stripped. *****\n");
}
