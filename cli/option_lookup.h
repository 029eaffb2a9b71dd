#pragma once
#include <string>
#include <vector>

// The argument vector as the program received it; element 0 is the program
// name. Options are looked up in it where a run needs them, never collected.
using ArgList = std::vector<std::string>;

// Reads a decimal integer the way atoi does: leading white space, an optional
// sign, then digits up to the first other character. No digits gives 0;
// values beyond the int range saturate. *end (if given) receives the position
// after the last character read (text itself when there were no digits).
int ReadDecimal(const char* text, const char** end = nullptr);

// 1 if some argument after the program name equals text exactly, else 0.
int HasOption(const ArgList& args, const char* text);

// Value of the first argument after the program name that begins with prefix,
// read by ReadDecimal from the text after the prefix; def when none begins so.
int OptionValue(const ArgList& args, const char* prefix, int def);

// Index of the first argument after the program name that begins with prefix,
// or 0 when there is none.
size_t FindPrefixed(const ArgList& args, const char* prefix);
