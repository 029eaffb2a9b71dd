#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// Byte streams over buffered platform files, with 64-bit positions.
//
// A stream may be opened at a start offset ("base") inside a file and then
// behaves as if the file began there for tell() and seek(o, 0). Seeking from
// the current position or from the end works on absolute file positions.
// Nothing throws: failures come back as results and in lastError(), which
// keeps the code of the latest failure and is never cleared by a success.

// Codes kept in the last-error field.
enum ByteStreamError : int32_t {
  kStreamOk = 0,
  kStreamOpenFailed = 2,
  kStreamCloseFailed = 3,
  kStreamSeekFailed = 6,
  kStreamTellFailed = 7,
  kStreamWriteOnInput = 8,
  kStreamReadOnOutput = 9,
  kStreamNotOpen = 10,
  kStreamAlreadyOpen = 11,
};

// Origins for seek().
enum SeekOrigin : int { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };

class ByteStream {
 public:
  ByteStream() = default;
  virtual ~ByteStream() = default;
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // Reads up to n bytes; returns how many arrived (fewer at the end of the file).
  virtual size_t read(void* buffer, size_t n) = 0;
  // Writes n bytes; returns how many were written.
  virtual size_t write(const void* buffer, size_t n) = 0;
  // Position relative to the base, or -1.
  virtual int64_t tell() = 0;
  // origin 0: base + offset; 1: current file position + offset; 2: file length + offset.
  virtual bool seek(int64_t offset, int origin) = 0;

  int32_t lastError() const { return lastError_; }
  bool isOpen() const { return file_ != nullptr; }
  int64_t base() const { return base_; }

  // Length of the open file in bytes (absolute, buffered writes included), or -1.
  int64_t length();

 protected:
  // Shared implementations of the virtual operations.
  int64_t TellImpl();
  bool SeekImpl(int64_t offset, int origin);
  // Takes the freshly opened file `f` (null: the open failed) and positions
  // it at `start`; on failure the file is closed, the stream stays closed with
  // base 0 and the error is set.
  bool AttachAt(FILE* f, int64_t start);
  void Fail(int32_t code) { lastError_ = code; }

  int32_t lastError_ = kStreamOk;
  FILE* file_ = nullptr;
  int64_t base_ = 0;
};

class InputFileStream : public ByteStream {
 public:
  InputFileStream() = default;
  ~InputFileStream() override;

  // Opens for binary reading; the stream's position 0 is file position `start`.
  bool open(const char* path, int64_t start);
  // Takes over a file already open for reading (from its start), such as a
  // scratch file the caller has filled; close() closes it.
  bool adopt(FILE* f);
  bool close();

  size_t read(void* buffer, size_t n) override;
  size_t write(const void* buffer, size_t n) override;
  int64_t tell() override { return TellImpl(); }
  bool seek(int64_t offset, int origin) override { return SeekImpl(offset, origin); }
};

// Open flags of OutputFileStream.
enum OutputOpenFlags : uint32_t {
  kOpenUpdate = 1u,  // open an existing file for update instead of creating it
  kOpenNoCut = 2u,   // do not flush and cut the file at the current position on close
};

class OutputFileStream : public ByteStream {
 public:
  OutputFileStream() = default;
  ~OutputFileStream() override;

  bool open(const char* path, int64_t start, uint32_t flags);
  // Unless kOpenNoCut was given, flushes and cuts the file at the current
  // position, so that older bytes behind the last written one disappear.
  bool close();
  // Writes the buffered bytes to the file.
  bool flush();

  size_t read(void* buffer, size_t n) override;
  size_t write(const void* buffer, size_t n) override;
  int64_t tell() override { return TellImpl(); }
  bool seek(int64_t offset, int origin) override { return SeekImpl(offset, origin); }

 private:
  uint32_t flags_ = 0;
  // The stream's buffer, bigger than the default of one disk block, which
  // would cost a system call for every 4 KiB of a restored file.
  std::unique_ptr<char[]> buffer_;
};
