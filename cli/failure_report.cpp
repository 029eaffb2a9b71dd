/*
 * Prints the error messages of the runs and returns the exit status with them, so that a caller
 * can report and return in one statement. The warning about data past the end is the exception: it
 * returns nothing, and the coding goes on. The reasons come from the system, the closed-pipe flag
 * or the notes on the input.
 */
#include "cli/failure_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "als/als_encoder.h"
#include "cli/closed_pipe.h"
#include "cli/help_text.h"

namespace {

// Why `path` cannot be read, in the system's words; empty when it can.
std::string OpenFailureReason(const std::string& path) {
  // The file is opened once more because the errno of the failed attempt is not passed in; the
  // answer describes the file as it is now.
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  std::string reason;
  // Opening a directory for reading succeeds, so only its type shows why it cannot serve as a
  // file.
  if (fstat(fd, &st) != 0)
    reason = std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    reason = std::strerror(EISDIR);
  close(fd);
  return reason;
}

}  // namespace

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
  // Status 2 marks a damaged stream or a stored header that does not fit; the other causes give 1,
  // kInvalidBitStream included.
  switch (why) {
    case CodecFailure::kInvalidStream:
      std::fprintf(stderr, "\nDECODING ERROR: %s is truncated or damaged!\n", input.c_str());
      return 2;
    case CodecFailure::kInvalidBitStream:
      std::fprintf(stderr, "\nInvalid bit stream!\n");
      return 1;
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
    // Every cause without a case of its own lands here, kWrite among them.
    default:
      return ReportWriteFailure(output);
  }
}

int ReportOpenForReading(const std::string& name, const std::string& path) {
  std::fprintf(stderr, "\nUnable to open file %s for reading!\n", name.c_str());
  // The message shows `name`, but `path` is the file probed; the two may differ.
  const std::string reason = OpenFailureReason(path);
  if (!reason.empty()) std::fprintf(stderr, "Reason: %s\n", reason.c_str());
  return 1;
}

int ReportUnsupportedInput(const std::string& name, const PcmNotes& notes) {
  std::fprintf(stderr, "\nFile type of %s is not supported!\n", name.c_str());
  if (notes.Refused()) std::fprintf(stderr, "Reason: %s\n", notes.refusal);
  return 2;
}

void WarnDataPastEnd(const std::string& name, const PcmNotes& notes, int64_t samples) {
  std::fprintf(stderr,
               "%s: warning: the data chunk of %s declares %llu bytes, more than the file holds "
               "(streamed or cut WAVE); coding the %lld whole sample frames present\n",
               kProgramName, name.c_str(), static_cast<unsigned long long>(notes.declaredDataBytes),
               static_cast<long long>(samples));
}
