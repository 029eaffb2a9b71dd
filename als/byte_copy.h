#pragma once
#include <cstdint>
#include <vector>

#include "io/audio_file.h"

// Bulk byte moves between codec files through a caller's buffer (which must
// not be empty). Each returns true only when all n bytes were transferred.

// n bytes from the current position of `from` to `to`.
bool CopyFileBytes(AudioFile* from, AudioFile* to, int64_t n, std::vector<uint8_t>& buffer);
// n zero bytes to `to`.
bool WriteZeroBytes(AudioFile* to, int64_t n, std::vector<uint8_t>& buffer);
// Moves the read position of `f` forward by n bytes, but never past its end.
bool SkipFileBytes(AudioFile* f, int64_t n);
