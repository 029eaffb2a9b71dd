#include "cli/failure_report.h"

#include <cstdio>

#include "als/als_encoder.h"
#include "cli/closed_pipe.h"

int ReportWriteFailure(const std::string& name) {
  if (PipeWasClosed())
    std::fprintf(stderr, "\nERROR: Unable to write to %s - the pipe was closed.\n", name.c_str());
  else
    std::fprintf(stderr, "\nERROR: Unable to write to %s - disk full?\n", name.c_str());
  return 1;
}

int ReportPairSizeError(std::FILE* out, int64_t first, int64_t second) {
  std::fprintf(out, AlsEncoder::kPairSizeErrorFormat, static_cast<int>(first), static_cast<int>(second));
  return 1;
}

int ReportDecodingFailure(CodecFailure why, const std::string& input, const std::string& output) {
  switch (why) {
    case CodecFailure::kInvalidStream:
      std::fprintf(stderr, "\nDECODING ERROR: %s is truncated or damaged!\n", input.c_str());
      return 2;
    case CodecFailure::kHeaderMismatch:
      std::fprintf(stderr, "\nDECODING ERROR: the stored file header in %s does not match its audio!\n",
                   input.c_str());
      return 2;
    case CodecFailure::kMemory:
      std::fprintf(stderr, "\nERROR: Memory error!\n");
      return 1;
    case CodecFailure::kRead:
      std::fprintf(stderr, "\nUnable to open file %s for reading!\n", input.c_str());
      return 1;
    default:
      return ReportWriteFailure(output);
  }
}

int ReportDecodingFailure(const AlsDecoder& dec, const std::string& input, const std::string& output) {
  if (dec.Failure() != CodecFailure::kFloatSection) return ReportDecodingFailure(dec.Failure(), input, output);
  std::fputs(dec.FloatFailureText().c_str(), stdout);
  std::fflush(stdout);
  return 1;
}
