#pragma once
#include <string>

// Copying between the standard streams and the spool files that stand in for
// them: both codec directions seek in their files, which a pipe cannot do.

// Copies all of the standard input into the file. False on a read or write error.
bool SpoolStdinToFile(const std::string& path);

// Copies the file to the standard output and flushes it. False on any error.
bool CopyFileToStdout(const std::string& path);
