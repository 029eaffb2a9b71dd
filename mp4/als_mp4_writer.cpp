// The writer's operations: open, the data of 'mdat', and finalize. The box
// builders are in als_mp4_writer_boxes.cpp.
#include "mp4/als_mp4_writer.h"

#include <ctime>
#include <limits>
#include <new>

#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/mp4_errors.h"
#include "mp4/raw_box.h"
#include "mp4/track_errors.h"

namespace {

// Exclusive limit for one region and for the whole 'mdat' content. Two values below 2^63 add up
// without wrapping in 64 bits, and such a length still fits the signed positions of the stream.
constexpr uint64_t kMaxRegion = uint64_t(1) << 63;
// 66 years with 17 leap days: (66 * 365 + 17) * 86400 seconds.
constexpr uint64_t kSecondsFrom1904To1970 = 2082844800u;

// The 'mdat' header for a content length: 8 bytes, or 16 in largeMode.
void SetMdatLength(Mp4Box& mdat, uint64_t content, bool largeMode) {
  if (largeMode) {
    // A size of 1 tells readers that the 64-bit largesize follows and holds the real length.
    // Content of 100 bytes gives largesize 116 here, and a plain size of 108 in the short form.
    mdat.size = 1;
    mdat.largesize = content + 16;
  } else {
    mdat.size = static_cast<uint32_t>(content + 8);
    mdat.largesize = 0;
  }
}

}  // namespace

uint64_t Mp4TimeNow() {
  const std::time_t now = std::time(nullptr);
  // std::time gives -1 when it fails; counting that as 1970 keeps the unsigned sum from wrapping.
  return (now < 0 ? 0 : static_cast<uint64_t>(now)) + kSecondsFrom1904To1970;
}

AlsMp4Writer::~AlsMp4Writer() = default;

// lastError is left alone, so the code of a failed open or finalize can still be read afterwards.
// The regions and settings also stay; open sets them anew.
void AlsMp4Writer::reset() {
  stream_ = nullptr;
  config_.clear();
  config_.shrink_to_fit();
  samples_.clear();
  samples_.shrink_to_fit();
  pendingSample_ = 0;
}

bool AlsMp4Writer::open(ByteStream* stream, uint32_t samplingFrequency, uint16_t channels, uint16_t resolution,
                        uint8_t fileType, const uint8_t* config, size_t configLength, bool largeMode,
                        bool forceOafi) {
  if (isOpen()) return fail(kTrackAlreadyOpen);
  if (!stream) return fail(kTrackNotOpen);
  // Only the starting value: writeRegion can turn it on later, and finalize reads it last. File
  // type 4 turns it on, 3 does not.
  writeMeta_ = forceOafi || fileType > 3;
  stream_ = stream;
  samplingFrequency_ = samplingFrequency;
  channels_ = channels;
  resolution_ = resolution;
  fileType_ = fileType;
  largeMode_ = largeMode;
  creationTime_ = Mp4TimeNow();
  samples_.clear();
  header_ = trailer_ = aux_ = Region();
  pendingSample_ = 0;
  // The configuration is copied first, so running out of memory there leaves the stream untouched.
  bool ok = setConfig(config, configLength) && writeTree(makeBox(box::kFtyp));
  if (ok) {
    // Taken between 'ftyp' and 'mdat': finalize seeks back to this place, and the chunk offsets
    // are counted from it.
    const int64_t at = stream_->tell();
    ok = at >= 0 || fail(kMp4TellFailed);
    mdatPosition_ = static_cast<uint64_t>(at);
  }
  if (ok) {
    mdatHeaderSize_ = largeMode_ ? 16 : 8;
    std::unique_ptr<Mp4Box> mdat = makeBox(box::kMdat);
    ok = mdat && (mdat->write(*stream_) || fail(mdat->lastError));
  }
  if (!ok) reset();
  return ok;
}

bool AlsMp4Writer::writeRegion(Region& region, const uint8_t* bytes, size_t count, int32_t tooLong) {
  if (!isOpen()) return fail(kTrackNotOpen);
  // The offset is taken only while the region is empty, so its bytes must come in one run. Writes
  // of 44 and 10 bytes from position 32 give offset 32, size 54.
  if (region.size == 0) {
    const int64_t at = stream_->tell();
    if (at < 0) return fail(kMp4TellFailed);
    region.offset = static_cast<uint64_t>(at);
  }
  if (!Mp4WriteBytes(*stream_, bytes, count)) return fail(kMp4ShortWrite);
  if (count >= kMaxRegion - region.size) return fail(tooLong);
  region.size += count;
  writeMeta_ = true;
  return true;
}

// The chunk offsets start behind header_.size bytes, so header data has to precede the first
// sample.
bool AlsMp4Writer::writeHeaderData(const uint8_t* bytes, size_t count) {
  return writeRegion(header_, bytes, count, kTrackHeaderTooLong);
}

bool AlsMp4Writer::writeTrailerData(const uint8_t* bytes, size_t count) {
  return writeRegion(trailer_, bytes, count, kTrackTrailerTooLong);
}

bool AlsMp4Writer::writeAuxData(const uint8_t* bytes, size_t count) {
  return writeRegion(aux_, bytes, count, kTrackAuxTooLong);
}

bool AlsMp4Writer::appendSampleData(const uint8_t* bytes, size_t count) {
  if (!isOpen()) return fail(kTrackNotOpen);
  if (!Mp4WriteBytes(*stream_, bytes, count)) return fail(kMp4ShortWrite);
  // The sum has 64 bits so that passing 2^32 - 1 is seen here instead of wrapping.
  pendingSample_ += count;
  if (pendingSample_ > 0xFFFFFFFFu) return fail(kMp4LengthOverflow);
  return true;
}

bool AlsMp4Writer::endSample(uint32_t duration, bool sync) {
  if (!isOpen()) return fail(kTrackNotOpen);
  const uint32_t size = static_cast<uint32_t>(pendingSample_);
  // Cleared before the checks, so a refused sample adds nothing to the size of the next.
  pendingSample_ = 0;
  if (samples_.empty() && !sync) return fail(kTrackFirstNotSync);
  try {
    samples_.push_back({duration, size, sync});
  } catch (const std::bad_alloc&) {
    return fail(kMp4NoMemory);
  }
  return true;
}

bool AlsMp4Writer::writeSample(const uint8_t* bytes, uint32_t size, uint32_t duration, bool sync) {
  if (!isOpen()) return fail(kTrackNotOpen);
  pendingSample_ = 0;
  return appendSampleData(bytes, size) && endSample(duration, sync);
}

const uint8_t* AlsMp4Writer::configData() const { return config_.empty() ? nullptr : config_.data(); }

size_t AlsMp4Writer::configLength() const { return config_.size(); }

bool AlsMp4Writer::setConfig(const uint8_t* bytes, size_t length) {
  try {
    // With length 0 `bytes` is never used, so it may be null.
    if (length == 0)
      config_.clear();
    else
      config_.assign(bytes, bytes + length);
  } catch (const std::bad_alloc&) {
    return fail(kMp4NoMemory);
  }
  return true;
}

bool AlsMp4Writer::writeTree(std::unique_ptr<Mp4Box> root) {
  if (!root) return false;  // the builder left its code
  // Box headers hold the sizes of their whole content, so sizes are computed bottom up before the
  // first byte goes out.
  if (root->updateSize() < 0 || !root->write(*stream_)) return fail(root->lastError);
  return true;
}

bool AlsMp4Writer::finalize() {
  if (!isOpen()) return fail(kTrackNotOpen);
  bool ok = true;
  uint64_t content = 0;
  for (const uint64_t part : {header_.size, trailer_.size, aux_.size}) {
    content += part;
    if (content >= kMaxRegion) ok = fail(kTrackMdatTooLong);
  }
  for (size_t i = 0; ok && i < samples_.size(); ++i) {
    content += samples_[i].size;
    if (content >= kMaxRegion) ok = fail(kTrackMdatTooLong);
  }
  // The 8 header bytes count too: the largest content of the short form is 0xFFFFFFF7.
  if (ok && !largeMode_ && content + 8 > 0xFFFFFFFFu) ok = fail(kTrackMdatTooLong);
  if (ok) {
    // The header is overwritten at its old length, so no content moves; the last seek returns
    // here, where 'moov' must begin.
    const int64_t end = stream_->tell();
    Mp4RawBox mdat(box::kMdat);
    SetMdatLength(mdat, content, largeMode_);
    ok = (end >= 0 || fail(kMp4TellFailed)) &&
         (stream_->seek(static_cast<int64_t>(mdatPosition_), kSeekStart) || fail(kMp4SeekFailed)) &&
         (mdat.write(*stream_) || fail(mdat.lastError)) && (stream_->seek(end, kSeekStart) || fail(kMp4SeekFailed));
  }
  ok = ok && writeTree(makeBox(box::kMoov));
  if (ok && writeMeta_) ok = writeTree(makeBox(box::kMeta));
  // Only now, because the builders of 'moov' and 'meta' still read the samples, regions and
  // configuration.
  reset();
  return ok;
}
