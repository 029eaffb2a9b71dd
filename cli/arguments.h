#pragma once
#include <string>

#include "cli/option_lookup.h"

enum class ArgAction { kRun, kUsage, kHelp, kVersion };

// The command line divided into file names.
struct Arguments {
  ArgAction action = ArgAction::kUsage;
  std::string input;        // "-" for the standard input
  std::string output;       // empty in single-file mode; "-" for the standard output
  // A lone "-" stands for a standard stream; the flags say so, so that every
  // other name, " " included, is an ordinary file.
  bool inputIsStd = false;
  bool outputIsStd = false;
  bool singleFile = false;  // output name to be derived from the input name
};

// Applies the argument rules in order: no arguments is a usage error, -h (or
// --help) anywhere asks for help, --version anywhere for the version line,
// and the file names must be the last one or two arguments.
Arguments ParseArguments(const ArgList& args);
