#include "io/input_window.h"

#include <cstring>
#include <new>

void InputWindow::Attach(AudioFile* f) {
  file_ = f;
  pos_ = end_ = 0;
  filePos_ = f ? TellAudioFile(f) : 0;
  fileSize_ = f ? AudioFileSize(f) : 0;
  if (filePos_ < 0) filePos_ = 0;
  eof_ = !f;
  if (buffer_) std::memset(buffer_.get(), 0, kPadding);
}

bool InputWindow::Reserve(size_t want) {
  if (want <= capacity_) return true;
  size_t cap = want > kRefill ? want : kRefill;
  std::unique_ptr<uint8_t[]> b(new (std::nothrow) uint8_t[cap + kPadding]);
  if (!b) return false;
  const size_t avail = end_ - pos_;
  if (avail) std::memcpy(b.get(), buffer_.get() + pos_, avail);
  buffer_ = std::move(b);
  capacity_ = cap;
  pos_ = 0;
  end_ = avail;
  std::memset(buffer_.get() + end_, 0, kPadding);
  return true;
}

size_t InputWindow::Ensure(size_t n) {
  if (stop_ >= 0) {
    const int64_t left = stop_ - Tell();
    if (left <= 0) return 0;
    if (static_cast<uint64_t>(left) < n) n = static_cast<size_t>(left);
  }
  size_t avail = end_ - pos_;
  if (avail >= n || eof_) return avail < n ? avail : n;
  // Never grow for bytes the file cannot have: a damaged size field must not
  // turn into a huge allocation.
  size_t want = n;
  if (fileSize_ >= filePos_) {
    const uint64_t left = uint64_t(fileSize_ - filePos_) + avail;
    if (want > left) want = static_cast<size_t>(left);
  }
  // Nothing more to read (a window attached at or behind the end of the file).
  if (want <= avail) {
    eof_ = true;
    return avail < n ? avail : n;
  }
  if (!Reserve(want)) return avail;
  if (pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, avail);
    pos_ = 0;
    end_ = avail;
  }
  while (end_ < n && end_ < capacity_ && !eof_) {
    // Not beyond the window's end: a reader of one unit reads that unit only.
    size_t room = capacity_ - end_;
    if (stop_ >= 0 && stop_ > filePos_ && static_cast<uint64_t>(stop_ - filePos_) < room)
      room = static_cast<size_t>(stop_ - filePos_);
    const size_t got = ReadItems(buffer_.get() + end_, 1, room, file_);
    if (got == 0) eof_ = true;
    end_ += got;
    filePos_ += static_cast<int64_t>(got);
  }
  std::memset(buffer_.get() + end_, 0, kPadding);
  avail = end_;
  return avail < n ? avail : n;
}
