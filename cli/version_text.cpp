/*
 * Keeps the program's identity strings and formats them for output to a caller's stream.
 */
#include "cli/version_text.h"

#include "cli/help_text.h"
#include "source_revision.h"  // generated at build time (cmake/source_revision.cmake)

const char* const kProgramVersion = "20";
// Must be a null-terminated string, since PrintVersion passes it to %s.
const char* const kSourceRevision = ORVANE_SOURCE_REVISION;

void PrintVersion(std::FILE* out) {
  std::fprintf(out, "%s version %s (source revision %s)\n", kProgramName, kProgramVersion, kSourceRevision);
}
