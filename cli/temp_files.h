#pragma once
#include <string>

// Temporary files of a run (the spooled standard input or output, outputs
// being written). Every file created here is removed when the run ends: by
// RemoveTempFile, at exit, or by the handler for SIGINT, SIGTERM and SIGHUP,
// which removes them and then lets the signal end the process as usual.

// Installs the exit and signal handlers once.
void InstallTempFileCleanup();

// Creates an empty file of a fresh name in $TMPDIR (or /tmp) with mkstemp
// and registers it for removal. Returns false when none can be created.
bool CreateTempFile(std::string& path);

// The same in `folder` (no trailing '/'); false when the folder does not let
// a file be created.
bool CreateTempFileIn(const std::string& folder, std::string& path);

// The same beside the file `near` (in its folder), else in $TMPDIR (or /tmp):
// for an intermediate file about as large as `near` will be.
bool CreateTempFileNear(const std::string& near, std::string& path);

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

// Removes a registered temporary file now.
void RemoveTempFile(const std::string& path);

// Stops tracking a registered file without removing it: it has been renamed
// into its final place.
void ReleaseTempFile(const std::string& path);

// Removes every registered temporary file.
void RemoveAllTempFiles();

// Registers a file created elsewhere for removal at the end of the run.
bool RegisterTempFile(const std::string& path);
