#pragma once
#include <cstdint>
#include <string>

#include "cli/arguments.h"
#include "cli/option_lookup.h"

// State of one run of the program, shared by the encoding and decoding flows.
struct RunContext {
  ArgList args;
  std::string input;       // name as given (kStdStreamName for "-")
  std::string output;      // name as given or derived (kStdStreamName for "-")
  bool singleFile = false;
  bool verbose = false;
  bool extract = false;
  bool infoOnly = false;
  bool mp4 = false;
  bool forceOafi = false;
  bool deleteInput = false;
  int64_t startMs = 0;       // processor clock once all flags are known
  double playingTime = 0.0;  // seconds, set by the reports

  // Files the codec objects actually open: the names above, or the spool
  // files that stand in for the standard streams.
  std::string inputPath;
  std::string outputPath;

  bool InputIsStd() const { return input == kStdStreamName; }
  bool OutputIsStd() const { return output == kStdStreamName; }
};
