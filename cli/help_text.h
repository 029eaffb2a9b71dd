#pragma once
#include <cstdio>

// The program's name as it appears in the usage and help texts.
extern const char* const kProgramName;

// The two-line short usage.
void PrintUsage(std::FILE* out);

// The full help text of -h.
void PrintHelp(std::FILE* out);
