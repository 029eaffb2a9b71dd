#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "cli/option_lookup.h"

// Every option the program knows, for telling options from mistakes: the
// flags, looked up as whole arguments; the options with a value, looked up
// by their prefix; and the long options of everyday use, which begin with
// "--" so that no prefix lookup can take them.

// Long options.
extern const char* const kHelpOption;        // --help: the help text, as -h
extern const char* const kVersionOption;     // --version: name, version, source revision
extern const char* const kBatchOption;       // --batch: every file argument is an input
extern const char* const kTestOption;        // --test: decode and check, write nothing
extern const char* const kResultLineOption;  // --result-line: one line for the file's result

// Prefix of the job count (-j#).
extern const char* const kJobsPrefix;

// True when `arg` is an option of the program: a flag it equals, or a value
// option it begins with.
bool IsProgramOption(const std::string& arg);

// Indices of the arguments that begin with '-', are not "-", and are no
// option of the program (the ACF gain after -f6 or -f7 is a value, never
// one of them).
std::vector<size_t> UnknownOptions(const ArgList& args);

// One line per unknown option: "orvane20: unknown option -8 ignored".
void WarnUnknownOptions(const ArgList& args, std::FILE* out);
