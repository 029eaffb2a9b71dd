/*
 * Maps the audio, visual and hint entries to bytes on top of a shared eight-byte start: six
 * reserved bytes and data_reference_index. The base class leaves those eight bytes out of the
 * content length, so the derived classes count just their own fields and children. Audio and
 * visual entries go from fixed fields to a child list; hint entries keep what follows as bytes.
 * Splitting the audio fields from the children lets a derived entry reuse readFields and
 * writeFields with a different tail.
 */
#include "mp4/sample_entry.h"

#include <limits>

#include "mp4/box_stream_io.h"
#include "mp4/mp4_errors.h"

int64_t Mp4SampleEntry::contentSize() const {
  const int64_t c = Mp4Box::contentSize();
  // A box content of 28 bytes counts as 20 here; under 8 the shared start does not fit, and -1
  // reports that.
  return c < 8 ? -1 : c - 8;
}

int64_t Mp4SampleEntry::setContentSize(int64_t content) {
  // The upper bound keeps content + 8 from overflowing int64_t.
  if (content < 0 || content > std::numeric_limits<int64_t>::max() - 8) return failSize(kMp4LengthOverflow);
  return Mp4Box::setContentSize(content + 8);
}

bool Mp4SampleEntry::readHeader(ByteStream& s) {
  if (!Mp4Box::readHeader(s)) return false;
  return (Mp4SkipBytes(s, 6) && Mp4ReadU16(s, data_reference_index)) || fail(kMp4ShortRead);
}

bool Mp4SampleEntry::writeHeader(ByteStream& s) {
  if (!Mp4Box::writeHeader(s)) return false;
  return (Mp4WriteZeros(s, 6) && Mp4WriteU16(s, data_reference_index)) || fail(kMp4ShortWrite);
}

// ---------------------------------------------------------------- audio

bool Mp4AudioSampleEntry::readFields(ByteStream& s) {
  if (!readHeader(s)) return false;
  // The skipped reserved bytes count too: 8 + 2 + 2 + 4 + 4 = 20, which is kFieldBytes.
  const bool ok = Mp4SkipBytes(s, 8) && Mp4ReadU16(s, channelcount) && Mp4ReadU16(s, samplesize) &&
                  Mp4SkipBytes(s, 4) && Mp4ReadU32(s, samplerate);
  return ok || fail(kMp4ShortRead);
}

bool Mp4AudioSampleEntry::writeFields(ByteStream& s) {
  if (!writeHeader(s)) return false;
  const bool ok = Mp4WriteZeros(s, 8) && Mp4WriteU16(s, channelcount) && Mp4WriteU16(s, samplesize) &&
                  Mp4WriteZeros(s, 4) && Mp4WriteU32(s, samplerate);
  return ok || fail(kMp4ShortWrite);
}

bool Mp4AudioSampleEntry::read(ByteStream& s) {
  children.clear();
  return readFields(s) && ReadChildBoxes(*this, s, children);
}

bool Mp4AudioSampleEntry::write(ByteStream& s) { return writeFields(s) && WriteChildBoxes(s, children, lastError); }

int64_t Mp4AudioSampleEntry::updateSize() {
  int64_t sum = kFieldBytes;
  // An entry without children has content 20, which setContentSize turns into 28 for the box.
  if (!addSize(sum, SumChildSizes(children), kMp4LengthOverflow)) return -1;
  return setContentSize(sum);
}

Mp4Box* Mp4AudioSampleEntry::nextChild(const Mp4Box* after) const { return children.nextAfter(after); }

// ---------------------------------------------------------------- visual

bool Mp4VisualSampleEntry::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  children.clear();
  // These add up to kFieldBytes: 16 + 2 + 2 + 4 + 4 + 4 + 2 + 32 + 2 + 2 = 70. A field added here
  // needs the same change in write and in that constant.
  const bool ok = Mp4SkipBytes(s, 16) && Mp4ReadU16(s, width) && Mp4ReadU16(s, height) &&
                  Mp4ReadU32(s, horizresolution) && Mp4ReadU32(s, vertresolution) && Mp4SkipBytes(s, 4) &&
                  Mp4ReadU16(s, frame_count) && Mp4ReadBytes(s, compressorname, 32) && Mp4ReadU16(s, depth) &&
                  Mp4SkipBytes(s, 2);
  if (!ok) return fail(kMp4ShortRead);
  return ReadChildBoxes(*this, s, children);
}

bool Mp4VisualSampleEntry::write(ByteStream& s) {
  if (!writeHeader(s)) return false;
  // The closing 0xFFFF fills the two bytes that read skips without checking.
  const bool ok = Mp4WriteZeros(s, 16) && Mp4WriteU16(s, width) && Mp4WriteU16(s, height) &&
                  Mp4WriteU32(s, horizresolution) && Mp4WriteU32(s, vertresolution) && Mp4WriteZeros(s, 4) &&
                  Mp4WriteU16(s, frame_count) && Mp4WriteBytes(s, compressorname, 32) && Mp4WriteU16(s, depth) &&
                  Mp4WriteU16(s, 0xFFFF);
  if (!ok) return fail(kMp4ShortWrite);
  return WriteChildBoxes(s, children, lastError);
}

int64_t Mp4VisualSampleEntry::updateSize() {
  int64_t sum = kFieldBytes;
  if (!addSize(sum, SumChildSizes(children), kMp4LengthOverflow)) return -1;
  return setContentSize(sum);
}

Mp4Box* Mp4VisualSampleEntry::nextChild(const Mp4Box* after) const { return children.nextAfter(after); }

// ---------------------------------------------------------------- hint

bool Mp4HintSampleEntry::read(ByteStream& s) { return readHeader(s) && readContentBytes(s, data); }

bool Mp4HintSampleEntry::write(ByteStream& s) {
  return writeHeader(s) && (Mp4WriteBytes(s, data.data(), data.size()) || fail(kMp4ShortWrite));
}

int64_t Mp4HintSampleEntry::updateSize() { return setContentSize(static_cast<int64_t>(data.size())); }
