/*
 * Moves runs of bytes through the caller's buffer, one bufferful at a time, and counts a short
 * read or write as failure. A failed copy may already have transferred some pieces.
 */
#include "als/byte_copy.h"

#include <algorithm>
#include <cstring>

bool CopyFileBytes(AudioFile* from, AudioFile* to, int64_t n, std::vector<uint8_t>& buffer) {
  if (n == 0) return true;
  if (n < 0 || buffer.empty()) return false;
  const int64_t chunk = static_cast<int64_t>(buffer.size());
  while (n > 0) {
    // With a 4096-byte buffer, n = 10000 goes as 4096, 4096 and 1808 bytes.
    const int64_t want = std::min(n, chunk);
    if (ReadAudioBytes(buffer.data(), want, from) != want) return false;
    if (WriteAudioBytes(buffer.data(), want, to) != want) return false;
    n -= want;
  }
  return true;
}

bool WriteZeroBytes(AudioFile* to, int64_t n, std::vector<uint8_t>& buffer) {
  if (n == 0) return true;
  if (n < 0 || buffer.empty()) return false;
  const int64_t chunk = static_cast<int64_t>(buffer.size());
  // The first piece is the longest, so clearing its length once serves the later ones.
  std::memset(buffer.data(), 0, static_cast<size_t>(std::min(n, chunk)));
  while (n > 0) {
    const int64_t want = std::min(n, chunk);
    if (WriteAudioBytes(buffer.data(), want, to) != want) return false;
    n -= want;
  }
  return true;
}

bool SkipFileBytes(AudioFile* f, int64_t n) {
  if (n < 0) return false;
  const int64_t pos = TellAudioFile(f);
  const int64_t size = AudioFileSize(f);
  // Comparing with size - pos avoids overflow in pos + n.
  if (pos < 0 || size < 0 || n > size - pos) return false;
  return SeekAudioFile(f, pos + n, 0) == 0;
}
