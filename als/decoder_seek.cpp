// The decoder's jump to a random-access unit: the unit's place follows from
// the sizes the stream states, and its first frame decodes without the
// frames before it.
#include "als/als_decoder.h"
#include "io/byte_order.h"

bool AlsDecoder::SeekToUnit(int64_t frame) {
  if (!UnitsSeekable() || frame < 0 || frame >= frames_ || frame % h_.randomAccess != 0) return false;
  const int64_t unit = frame / h_.randomAccess;
  // Decoding goes on here, on this thread, from the new place.
  decodingWindow_.reset();
  windowTried_ = true;
  int64_t pos = framesStart_;
  if (h_.raFlag == 2) {
    for (int64_t u = 0; u < unit; ++u) pos += unitSizes_[static_cast<size_t>(u)];
  } else {
    // Each unit starts with its size: walk from field to field.
    const int64_t length = AudioFileSize(in_);
    for (int64_t u = 0; u < unit; ++u) {
      uint8_t field[4];
      if (SeekAudioFile(in_, pos, 0) != 0 || ReadItems(field, 1, 4, in_) != 4) return false;
      const uint32_t size = LoadU32BE(field);
      if (!UnitCanHold(size, u * h_.randomAccess)) return false;
      pos += 4 + int64_t(size);
      if (pos > length) return false;
    }
  }
  if (SeekAudioFile(in_, pos, 0) != 0) return false;
  window_.ClearEnd();
  window_.Attach(in_);
  unitEnd_ = -1;
  nextFrame_ = frame;
  return true;
}
