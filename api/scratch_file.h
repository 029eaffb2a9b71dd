#pragma once
#include <string>

// A file of a fresh name that the library removes again: the spooled PCM
// of an encoder, the intermediate stream of an MP4 conversion, a stream
// read through callbacks. Removed when the object goes, unless Keep().
class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile() { Remove(); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Creates an empty file beside `near` (in its folder) when it is given,
  // else in $TMPDIR (or /tmp). False when none can be created.
  bool Create(const std::string& near = std::string());
  const std::string& Path() const { return path_; }
  bool Exists() const { return !path_.empty(); }
  // Renames the file to `target` (replacing it); it is no longer scratch.
  bool MoveTo(const std::string& target);
  void Remove();

 private:
  std::string path_;
};
