#pragma once
#include <string>

#include "cli/option_lookup.h"

// Name that stands for the standard input or output once a lone "-" has been
// read from the command line.
extern const char* const kStdStreamName;

// Name to show the user for a file: "-" for the standard stream.
const char* DisplayName(const std::string& name);

enum class ArgAction { kRun, kUsage, kHelp };

// The command line divided into file names.
struct Arguments {
  ArgAction action = ArgAction::kUsage;
  std::string input;        // kStdStreamName for "-"
  std::string output;       // empty in single-file mode; kStdStreamName for "-"
  bool singleFile = false;  // output name to be derived from the input name
};

// Applies the argument rules in order: no arguments is a usage error, -h
// anywhere asks for help, and the file names must be the last one or two
// arguments.
Arguments ParseArguments(const ArgList& args);
