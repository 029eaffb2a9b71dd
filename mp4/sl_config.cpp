/*
 * Parses and writes the sync layer descriptor, whose later fields depend on earlier ones. The
 * predefined byte decides whether anything follows it, the flags byte whether durations and start
 * time stamps do, and timeStampLength how wide those stamps are. read, write and updateSize each
 * repeat these conditions, so a change to one must be made in all three.
 */
#include "mp4/sl_config.h"

#include "mp4/box_stream_io.h"
#include "mp4/mp4_errors.h"

namespace {

// Takes the most significant byte first: 01 02 gives 0x0102. Zero bytes give 0 without reading.
// Callers keep bytes at 8 or below, as more would push the first ones out of v.
bool ReadStamp(ByteStream& s, int bytes, uint64_t& v) {
  v = 0;
  for (int i = 0; i < bytes; ++i) {
    uint8_t b = 0;
    if (!Mp4ReadU8(s, b)) return false;
    v = v << 8 | b;
  }
  return true;
}

bool WriteStamp(ByteStream& s, int bytes, uint64_t v) {
  // Bits of v above the given width are dropped: 0x1234 in one byte goes out as 34.
  for (int i = bytes - 1; i >= 0; --i) {
    if (!Mp4WriteU8(s, static_cast<uint8_t>(v >> (8 * i)))) return false;
  }
  return true;
}

}  // namespace

SlConfigDescriptor::SlConfigDescriptor() : Mp4Descriptor(descriptor::kSlConfigDescriptorTag) {}

bool SlConfigDescriptor::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  if (!Mp4ReadU8(s, predefined)) return fail(kMp4ShortRead);
  // The remaining fields are not reset here and keep the values they had before.
  if (predefined != 0) return checkEnd(s);
  uint8_t f = 0;
  uint16_t packed = 0;
  if (!Mp4ReadU8(s, f) || !Mp4ReadU32(s, timeStampResolution) || !Mp4ReadU32(s, OCRResolution) ||
      !Mp4ReadU8(s, timeStampLength) || !Mp4ReadU8(s, OCRLength) || !Mp4ReadU8(s, AU_Length) ||
      !Mp4ReadU8(s, instantBitrateLength) || !Mp4ReadU16(s, packed))
    return fail(kMp4ShortRead);
  // The flags run from the top bit down: 0x05 sets useTimeStampsFlag and durationFlag only.
  useAccessUnitStartFlag = f >> 7 & 1;
  useAccessUnitEndFlag = f >> 6 & 1;
  useRandomAccessPointFlag = f >> 5 & 1;
  hasRandomAccessUnitsOnlyFlag = f >> 4 & 1;
  usePaddingFlag = f >> 3 & 1;
  useTimeStampsFlag = f >> 2 & 1;
  useIdleFlag = f >> 1 & 1;
  durationFlag = f & 1;
  // The 16 bits split into 4, 5, 5 and 2, the last two being ignored. 0x1087 gives 1, 1 and 1.
  degradationPriorityLength = packed >> 12;
  AU_seqNumLength = packed >> 7 & 0x1F;
  packetSeqNumLength = packed >> 2 & 0x1F;
  if (durationFlag &&
      (!Mp4ReadU32(s, timeScale) || !Mp4ReadU16(s, accessUnitDuration) || !Mp4ReadU16(s, compositionUnitDuration)))
    return fail(kMp4ShortRead);
  if (!useTimeStampsFlag) {
    // Must come before the stamps are read, since they have to fit a uint64_t.
    if (timeStampLength > 64) return fail(kDescBadLength);
    if (!ReadStamp(s, timeStampBytes(), startDecodingTimeStamp) ||
        !ReadStamp(s, timeStampBytes(), startCompositionTimeStamp))
      return fail(kMp4ShortRead);
  }
  return checkEnd(s);
}

bool SlConfigDescriptor::write(ByteStream& s) {
  // Tested before the header goes out, so this failure leaves the stream untouched.
  if (predefined == 0 && !useTimeStampsFlag && timeStampLength > 64) return fail(kDescBadLength);
  if (!writeHeader(s)) return false;
  if (!Mp4WriteU8(s, predefined)) return fail(kMp4ShortWrite);
  if (predefined != 0) return true;
  const uint8_t f =
      static_cast<uint8_t>(useAccessUnitStartFlag << 7 | useAccessUnitEndFlag << 6 | useRandomAccessPointFlag << 5 |
                           hasRandomAccessUnitsOnlyFlag << 4 | usePaddingFlag << 3 | useTimeStampsFlag << 2 |
                           useIdleFlag << 1 | durationFlag);
  // The masks keep a value that is too wide out of its neighbour's bits: an AU_seqNumLength of 33
  // is written as 1. The two lowest bits are written as ones.
  const uint16_t packed = static_cast<uint16_t>((degradationPriorityLength & 0x0F) << 12 |
                                                (AU_seqNumLength & 0x1F) << 7 | (packetSeqNumLength & 0x1F) << 2 | 3);
  bool ok = Mp4WriteU8(s, f) && Mp4WriteU32(s, timeStampResolution) && Mp4WriteU32(s, OCRResolution) &&
            Mp4WriteU8(s, timeStampLength) && Mp4WriteU8(s, OCRLength) && Mp4WriteU8(s, AU_Length) &&
            Mp4WriteU8(s, instantBitrateLength) && Mp4WriteU16(s, packed);
  if (ok && durationFlag) {
    ok = Mp4WriteU32(s, timeScale) && Mp4WriteU16(s, accessUnitDuration) && Mp4WriteU16(s, compositionUnitDuration);
  }
  if (ok && !useTimeStampsFlag) {
    ok = WriteStamp(s, timeStampBytes(), startDecodingTimeStamp) &&
         WriteStamp(s, timeStampBytes(), startCompositionTimeStamp);
  }
  return ok || fail(kMp4ShortWrite);
}

int64_t SlConfigDescriptor::updateSize() {
  if (predefined != 0) return setContentSize(1);
  // The 16 covers the predefined byte, the flags, two u32, four length bytes and the packed u16.
  // With durations and a timeStampLength of 33 the stamps take 5 bytes each: 16 + 8 + 10 = 34.
  return setContentSize(16 + (durationFlag ? 8 : 0) + (useTimeStampsFlag ? 0 : 2 * timeStampBytes()));
}
