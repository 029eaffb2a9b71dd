#pragma once
#include "io/audio_file.h"

// The codec objects hold each file with a flag that says whether they opened
// it themselves; only such files are theirs to close.

// Closes `file` if owned (status of the close, else 0) and clears both.
inline int CloseOwned(AudioFile*& file, bool& owned) {
  const int rc = (file && owned) ? CloseAudioFile(file) : 0;
  file = nullptr;
  owned = false;
  return rc;
}

// Replaces `file` by `path` opened for reading or writing; on failure the
// object is left without a file and the open status is returned.
inline int OpenOwned(AudioFile*& file, bool& owned, const char* path, bool forWriting) {
  CloseOwned(file, owned);
  AudioFile* f = nullptr;
  const int rc = forWriting ? OpenAudioFileForWriting(path, &f) : OpenAudioFileForReading(path, &f);
  if (rc != 0) return rc;
  file = f;
  owned = true;
  return 0;
}
