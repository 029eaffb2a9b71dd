#pragma once
#include <cstdint>
#include <string>

#include "cli/arguments.h"
#include "cli/option_lookup.h"
#include "cli/safe_output.h"

// State of one run of the program, shared by the encoding and decoding flows.
struct RunContext {
  ArgList args;
  std::string input;       // name as given ("-" for the standard input)
  std::string output;      // name as given or derived ("-" for the standard output)
  bool inputIsStd = false;
  bool outputIsStd = false;
  bool singleFile = false;
  bool verbose = false;
  bool extract = false;
  bool infoOnly = false;
  bool mp4 = false;
  bool forceOafi = false;
  bool deleteInput = false;
  bool test = false;         // --test: decode and check, write nothing
  bool resultLine = false;   // --result-line: end a successful run with its result line
  int jobs = 1;              // -j#: threads the run may use (the codec objects' frame loops)
  int64_t startMs = 0;       // the run's clock (RunClockMilliseconds) once all flags are known
  double playingTime = 0.0;  // seconds, set by the reports
  // For the result line: the PCM file's and the compressed file's sizes, and
  // the last word of the line.
  int64_t pcmBytes = 0;
  int64_t alsBytes = 0;
  std::string verdict = "ok";

  // Files the codec objects actually open: the names above, the spool files
  // that stand in for the standard streams, or the temporary file the output
  // is written into until the run has succeeded.
  std::string inputPath;
  std::string outputPath;
  SafeOutput outputFile;
  // MP4 mode: the bare stream between the codec and the MP4 file (a
  // temporary file, removed on every exit).
  std::string streamPath;

  bool InputIsStd() const { return inputIsStd; }
  bool OutputIsStd() const { return outputIsStd; }
};
