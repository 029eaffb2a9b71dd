#pragma once
#include <sys/types.h>

#include <string>

// One output file of a run, written so that a failure loses nothing: the
// codec writes into a temporary file created (mkstemp) in the output's own
// folder, and only a run that has fully succeeded moves it over the output
// name, in one rename. A failed or interrupted run removes the temporary
// file (the SIGINT, SIGTERM and SIGHUP handler of temp_files.h does so too),
// and a file that already had the name stays as it was.
//
// Written directly, as the codec would without this, are: outputs that exist
// and are not regular files (devices such as /dev/null, FIFOs), existing files
// this process may not write (the open then fails as it always did), a
// symbolic link to nothing, and names in a folder where no file can be
// created. A symbolic link to a file is followed: its target is replaced and
// the link stays.
//
// Usage: path = Begin(name); the codec writes `path`; after success Commit(),
// else Discard() (or let the object go).
class SafeOutput {
 public:
  SafeOutput() = default;
  ~SafeOutput() { Discard(); }
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // Prepares writing `name` (discarding an earlier Begin) and returns the path
  // to open for writing: a fresh temporary file, or `name` itself.
  const std::string& Begin(const std::string& name);
  const std::string& Path() const { return path_; }
  // True while a temporary file stands in for the name.
  bool Staged() const { return !temp_.empty(); }

  // Moves the finished temporary file over the name, with the permissions the
  // replaced file had (or a new file would get). True when the name now holds
  // the output; false when the rename failed, which removes the temporary
  // file and leaves the name as it was. True at once for direct writes.
  bool Commit();
  // Removes the temporary file, if any; the name is left as it was.
  void Discard();

 private:
  std::string target_;  // the file the output replaces
  std::string temp_;    // the temporary file, or empty
  std::string path_;    // what the codec writes
  mode_t mode_ = 0;     // permissions for the committed file
};
