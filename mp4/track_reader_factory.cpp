/*
 * Supplies the reader's own handler box and a fallback sample entry, and leaves every other choice
 * to the ALS factory. The handler box keeps the raw name bytes beside the readable name, so
 * writing gives back what was read.
 */
#include "mp4/track_reader_factory.h"

#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/make_nothrow.h"
#include "mp4/mp4_errors.h"
#include "mp4/sample_entry.h"

namespace {
constexpr int64_t kFixedBytes = 20;  // pre_defined, handler_type, reserved
}

bool TolerantHandlerBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  if (!Mp4SkipBytes(s, 4) || !Mp4ReadU32(s, handler_type) || !Mp4SkipBytes(s, 12)) return fail(kMp4ShortRead);
  int64_t left = 0;
  if (!bytesLeft(s, left)) return false;
  // The sign is tested first because a negative rest would become a huge length in the cast.
  if (left < 0 || !Mp4ReadBlock(s, static_cast<uint64_t>(left), nameBytes, lastError)) return fail(kMp4BadEnd);
  // The search is bounded by the vector, so a name without NUL is taken whole.
  size_t n = 0;
  while (n < nameBytes.size() && nameBytes[n] != 0) ++n;
  name.assign(nameBytes.begin(), nameBytes.begin() + static_cast<std::ptrdiff_t>(n));
  return checkEnd(s);
}

bool TolerantHandlerBox::write(ByteStream& s) {
  if (!writeHeader(s)) return false;
  // Only nameBytes is written: changing name alone alters neither the output nor the size.
  const bool ok = Mp4WriteZeros(s, 4) && Mp4WriteU32(s, handler_type) && Mp4WriteZeros(s, 12) &&
                  Mp4WriteBytes(s, nameBytes.data(), nameBytes.size());
  return ok || fail(kMp4ShortWrite);
}

int64_t TolerantHandlerBox::updateSize() { return setContentSize(kFixedBytes + static_cast<int64_t>(nameBytes.size())); }

std::unique_ptr<Mp4Box> TrackReaderFactory::createBox(uint32_t type) {
  if (type == box::kHdlr) return MakeNothrow<Mp4Box, TolerantHandlerBox>();
  return AlsBoxFactory::createBox(type);
}

std::unique_ptr<Mp4SampleEntry> TrackReaderFactory::createSampleEntry(uint32_t handlerType) {
  // The base is asked first, so its own entry classes win, and the hint entry steps in only on
  // null.
  std::unique_ptr<Mp4SampleEntry> e = AlsBoxFactory::createSampleEntry(handlerType);
  if (!e) e = MakeNothrow<Mp4SampleEntry, Mp4HintSampleEntry>(0u);
  return e;
}
