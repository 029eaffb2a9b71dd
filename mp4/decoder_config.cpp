/*
 * Reads, writes and sizes the two nested descriptors that say how a stream is coded. The outer one
 * handles its 13 fixed bytes and hands the rest to the inner one, which takes its whole content as
 * raw bytes. Sizes are worked out from the inside outwards, and since write puts out the stored
 * sizes, updateSize has to run after a change and before write.
 */
#include "mp4/decoder_config.h"

#include "mp4/box_stream_io.h"
#include "mp4/mp4_errors.h"
#include "mp4/mp4_warnings.h"

// ---------------------------------------------------------------- tag 5

DecoderSpecificInfo::DecoderSpecificInfo() : Mp4Descriptor(descriptor::kDecoderSpecificInfoTag) {}

bool DecoderSpecificInfo::read(ByteStream& s) {
  // readHeader has checked the size against the limit around it.
  return readHeader(s) && Mp4ReadBlock(s, size, data, lastError) && checkEnd(s);
}

bool DecoderSpecificInfo::write(ByteStream& s) {
  if (data.size() > 0xFFFFFFFFu) return fail(kDescBadLength);
  return writeHeader(s) && (Mp4WriteBytes(s, data.data(), data.size()) || fail(kMp4ShortWrite));
}

int64_t DecoderSpecificInfo::updateSize() {
  if (data.size() > 0xFFFFFFFFu) return failSize(kDescSizeOverflow);
  return setContentSize(static_cast<int64_t>(data.size()));
}

// ---------------------------------------------------------------- tag 4

DecoderConfigDescriptor::DecoderConfigDescriptor() : Mp4Descriptor(descriptor::kDecoderConfigDescriptorTag) {}

bool DecoderConfigDescriptor::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  uint32_t word = 0;
  if (!Mp4ReadU8(s, objectTypeIndication) || !Mp4ReadU32(s, word) || !Mp4ReadU32(s, maxBitrate) ||
      !Mp4ReadU32(s, avgBitrate))
    return fail(kMp4ShortRead);
  // The word 0x15001800 splits into streamType 5, upStream false (bit 25) and bufferSizeDB 0x1800;
  // bit 24 is dropped here and set again by write.
  streamType = static_cast<uint8_t>(word >> 26);
  upStream = (word >> 25) & 1;
  bufferSizeDB = word & 0xFFFFFF;
  return readMember(s, decSpecificInfo) && checkEnd(s);
}

bool DecoderConfigDescriptor::write(ByteStream& s) {
  const uint32_t word =
      uint32_t(streamType & 0x3F) << 26 | uint32_t(upStream) << 25 | 1u << 24 | (bufferSizeDB & 0xFFFFFF);
  if (!writeHeader(s)) return false;
  if (!Mp4WriteU8(s, objectTypeIndication) || !Mp4WriteU32(s, word) || !Mp4WriteU32(s, maxBitrate) ||
      !Mp4WriteU32(s, avgBitrate))
    return fail(kMp4ShortWrite);
  return decSpecificInfo.write(s) || fail(decSpecificInfo.lastError);
}

int64_t DecoderConfigDescriptor::updateSize() {
  const int64_t info = decSpecificInfo.updateSize();
  if (info < 0) return failSize(decSpecificInfo.lastError);
  // 13 is the type byte plus three 32-bit words; info is the inner total with its tag and size
  // field, so an inner descriptor of 4 bytes gives a content of 17.
  return setContentSize(13 + info);
}

uint32_t FitBufferSizeDB(uint32_t bytes, std::FILE* warnings) {
  if (bytes <= 0xFFFFFF) return bytes;
  WarnBufferSizeDbRange(bytes, warnings);
  return bytes & 0xFFFFFF;
}
