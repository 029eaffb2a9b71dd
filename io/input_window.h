#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "io/audio_file.h"

// Read-ahead window over an input AudioFile, for parsers that want a pointer
// to the next bytes rather than one read call per field (the frame decoder).
// Refills in large pieces, moving the unread tail to the front; the buffer
// grows only when Ensure asks for more than it holds, and never beyond what
// the rest of the file can fill.
class InputWindow {
 public:
  // Starts at the file's current position; drops any buffered bytes. Call it
  // again after moving the file position by other means.
  void Attach(AudioFile* f);
  // Makes up to n bytes from the current position readable and returns how
  // many are (fewer only at the end of the file or of the window, or when
  // memory runs out). At least kPadding zero bytes follow the Available()
  // ones in the buffer.
  size_t Ensure(size_t n);
  // Ends the window at file position `end` until ClearEnd: Ensure never
  // counts bytes at or behind it, as if the file stopped there. A reader of
  // a unit of known size so cannot take bytes that belong to the next one,
  // and the window reads no further from the file. (Bytes behind the end may
  // already be buffered: Available() counts them.)
  void SetEnd(int64_t end) { stop_ = end; }
  void ClearEnd() { stop_ = -1; }
  // The current position.
  const uint8_t* Data() const { return buffer_ ? buffer_.get() + pos_ : zeros_; }
  // Bytes readable without another Ensure.
  size_t Available() const { return end_ - pos_; }
  // Moves past n bytes (n <= Available()).
  void Consume(size_t n) { pos_ += n <= end_ - pos_ ? n : end_ - pos_; }
  // File position of Data().
  int64_t Tell() const { return filePos_ - static_cast<int64_t>(end_ - pos_); }
  // No byte left.
  bool AtEnd() { return Ensure(1) == 0; }

  static constexpr size_t kPadding = 16;
  static constexpr size_t kRefill = size_t(1) << 20;

 private:
  bool Reserve(size_t want);

  AudioFile* file_ = nullptr;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_ = 0;  // bytes the buffer holds, padding excluded
  size_t pos_ = 0;
  size_t end_ = 0;
  int64_t filePos_ = 0;   // file position of buffer_[end_]
  int64_t fileSize_ = 0;  // length of the file at Attach
  int64_t stop_ = -1;     // file position the window ends at (SetEnd), or -1
  bool eof_ = false;
  uint8_t zeros_[kPadding] = {};
};
