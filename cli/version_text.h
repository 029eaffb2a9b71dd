#pragma once
#include <cstdio>

// The program's version.
extern const char* const kProgramVersion;
// The source revision the program was built from ("unknown" when it was not
// built from a git checkout).
extern const char* const kSourceRevision;

// The one line of --version: "orvane20 version 20 (source revision ...)".
void PrintVersion(std::FILE* out);
