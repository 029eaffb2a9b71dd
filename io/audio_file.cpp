/*
 * Gives the codec one handle for a file that is either read or written: mode 0 works on the
 * handle's input stream, mode 1 on its output stream. Reads and writes in the wrong mode move
 * nothing and return 0. A read that gets fewer bytes than it asked for sets shortRead, which
 * AudioFileEof reports and a successful seek clears. The integer readers have no error result, so
 * a caller has to ask AudioFileEof afterwards.
 */
#include "io/audio_file.h"

#include "io/byte_order.h"

#include <cstring>
#include <new>

namespace {

constexpr uint64_t kMaxRequest = 0xFFFFFFFFu;
// Piece size for the byte functions; below the item functions' 32-bit limit.
constexpr int64_t kPiece = int64_t(1) << 30;

// Returns -1 for a null or empty argument, -2 without memory and -3 if the open fails; *out is set
// only on success.
int OpenAudioFile(const char* path, AudioFile** out, int32_t mode) {
  if (!path || !*path || !out) return -1;
  AudioFile* f = new (std::nothrow) AudioFile;
  if (!f) return -2;
  f->mode = mode;
  const bool ok = mode == 0 ? f->input.open(path, 0) : f->output.open(path, 0, kOpenNoCut);
  if (!ok) {
    delete f;
    return -3;
  }
  *out = f;
  return 0;
}

// Clamps instead of failing: 2^30 items of 4 bytes make 2^32, cut to 4294967295, so at most
// 1073741823 whole items are reported.
size_t RequestBytes(size_t size, size_t count) {
  uint64_t bytes;
  if (__builtin_mul_overflow(uint64_t(size), uint64_t(count), &bytes) || bytes > kMaxRequest) bytes = kMaxRequest;
  return static_cast<size_t>(bytes);
}

ByteStream* StreamOf(AudioFile* f) {
  if (!f) return nullptr;
  if (f->mode == 0) return &f->input;
  return &f->output;
}

// Reads n (<= 8) bytes into b, zeroing what does not arrive.
void ReadField(AudioFile* f, uint8_t* b, size_t n) {
  size_t got = 0;
  if (f && f->mode == 0) got = f->input.read(b, n);
  // With one byte 0x12 left, ReadU16LE gives 0x0012 and ReadU16BE 0x1200.
  if (got < n) {
    std::memset(b + got, 0, n - got);
    if (f) f->shortRead = true;
  }
}

}  // namespace

int OpenAudioFileForReading(const char* path, AudioFile** out) { return OpenAudioFile(path, out, 0); }

int OpenAudioFileForWriting(const char* path, AudioFile** out) { return OpenAudioFile(path, out, 1); }

// Takes over f even on failure: it is closed here when out is null or memory runs out, so the
// caller must not close it again.
int AdoptAudioFileForReading(std::FILE* f, AudioFile** out) {
  if (!f) return -1;
  AudioFile* a = out ? new (std::nothrow) AudioFile : nullptr;
  if (!a) {
    std::fclose(f);
    return out ? -2 : -1;
  }
  a->mode = 0;
  a->input.adopt(f);
  *out = a;
  return 0;
}

int CloseAudioFile(AudioFile* f) {
  if (!f) return -1;
  const bool inOk = f->input.close();
  const bool outOk = f->output.close();
  // Only the stream in use decides the status, and the handle is freed even when closing fails.
  const int status = (f->mode == 0 ? inOk : outOk) ? 0 : 1;
  delete f;
  return status;
}

size_t ReadItems(void* buffer, size_t size, size_t count, AudioFile* f) {
  if (!f || f->mode != 0 || size == 0 || count == 0) return 0;
  const size_t want = RequestBytes(size, count);
  const size_t got = f->input.read(buffer, want);
  if (got < want) f->shortRead = true;
  // Counts whole items only: 7 bytes read as 4-byte items give 1.
  return got / size;
}

size_t WriteItems(const void* buffer, size_t size, size_t count, AudioFile* f) {
  if (!f || f->mode != 1 || size == 0 || count == 0) return 0;
  return f->output.write(buffer, RequestBytes(size, count)) / size;
}

int64_t ReadAudioBytes(void* buffer, int64_t n, AudioFile* f) {
  int64_t done = 0;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  while (done < n) {
    // Pieces of at most 2^30 bytes stay below the clamp in RequestBytes, so a count below the
    // piece size really means a short transfer.
    const int64_t piece = n - done < kPiece ? n - done : kPiece;
    const size_t got = ReadItems(p + done, 1, static_cast<size_t>(piece), f);
    done += static_cast<int64_t>(got);
    if (static_cast<int64_t>(got) < piece) break;
  }
  return done;
}

int64_t WriteAudioBytes(const void* buffer, int64_t n, AudioFile* f) {
  int64_t done = 0;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  while (done < n) {
    const int64_t piece = n - done < kPiece ? n - done : kPiece;
    const size_t put = WriteItems(p + done, 1, static_cast<size_t>(piece), f);
    done += static_cast<int64_t>(put);
    if (static_cast<int64_t>(put) < piece) break;
  }
  return done;
}

int SeekAudioFile(AudioFile* f, int64_t offset, int origin) {
  ByteStream* s = StreamOf(f);
  if (!s || !s->seek(offset, origin)) return -1;
  f->shortRead = false;
  return 0;
}

int64_t TellAudioFile(AudioFile* f) {
  ByteStream* s = StreamOf(f);
  return s ? s->tell() : -1;
}

void RewindAudioFile(AudioFile* f) { SeekAudioFile(f, 0, kSeekStart); }

int64_t AudioFileSize(AudioFile* f) {
  ByteStream* s = StreamOf(f);
  return s ? s->length() : -1;
}

// Reading exactly up to the last byte does not set this; the next read does. A null handle counts
// as ended.
bool AudioFileEof(AudioFile* f) { return !f || f->shortRead; }

uint16_t ReadU16LE(AudioFile* f) {
  uint8_t b[2];
  ReadField(f, b, 2);
  return LoadU16LE(b);
}

uint16_t ReadU16BE(AudioFile* f) {
  uint8_t b[2];
  ReadField(f, b, 2);
  return LoadU16BE(b);
}

uint32_t ReadU32LE(AudioFile* f) {
  uint8_t b[4];
  ReadField(f, b, 4);
  return LoadU32LE(b);
}

uint32_t ReadU32BE(AudioFile* f) {
  uint8_t b[4];
  ReadField(f, b, 4);
  return LoadU32BE(b);
}

uint64_t ReadU64LE(AudioFile* f) {
  uint8_t b[8];
  ReadField(f, b, 8);
  return LoadU64LE(b);
}

// Returns 1 when both bytes were written, otherwise 0, since the value goes out as one item.
size_t WriteU16BE(uint16_t value, AudioFile* f) {
  uint8_t b[2];
  StoreU16BE(b, value);
  return WriteItems(b, 2, 1, f);
}

size_t WriteU32BE(uint32_t value, AudioFile* f) {
  uint8_t b[4];
  StoreU32BE(b, value);
  return WriteItems(b, 4, 1, f);
}
