/*
 * Reads and writes object descriptors whose first 16 bits pack a 10-bit ID with flags and reserved
 * bits. Tags 2 and 16 share readFields and writeFields, which handle the header and the seven
 * field bytes; tag 16 then adds its list of ES_ID_Inc descriptors. The write methods do not
 * compute lengths: that is the work of updateSize, which for tag 16 sizes the listed descriptors
 * before their parent.
 */
#include "mp4/object_descriptors.h"

#include <new>

#include "mp4/box_stream_io.h"
#include "mp4/mp4_errors.h"

// ---------------------------------------------------------------- tag 1

ObjectDescriptor::ObjectDescriptor() : Mp4Descriptor(descriptor::kObjectDescriptorTag) {}

bool ObjectDescriptor::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  uint16_t word = 0;
  if (!Mp4ReadU16(s, word)) return fail(kMp4ShortRead);
  // The top ten bits are the ID, the next one the URL bit: 0x005F gives ID 1 and URL_Flag false.
  // The low five bits are not looked at.
  ObjectDescriptorID = word >> 6;
  URL_Flag = (word >> 5) & 1;
  if (URL_Flag) return fail(kDescUrlUnsupported);
  return checkEnd(s);
}

bool ObjectDescriptor::write(ByteStream& s) {
  if (URL_Flag) return fail(kDescUrlUnsupported);
  // An ID above 1023 loses its high bits, so 1024 is written as 0.
  const uint16_t word = static_cast<uint16_t>((ObjectDescriptorID & 0x3FF) << 6 | 0x1F);
  return writeHeader(s) && (Mp4WriteU16(s, word) || fail(kMp4ShortWrite));
}

int64_t ObjectDescriptor::updateSize() { return setContentSize(2); }

// ---------------------------------------------------------------- tag 14

EsIdIncDescriptor::EsIdIncDescriptor() : Mp4Descriptor(descriptor::kEsIdIncTag) {}

bool EsIdIncDescriptor::read(ByteStream& s) {
  return readHeader(s) && (Mp4ReadU32(s, Track_ID) || fail(kMp4ShortRead)) && checkEnd(s);
}

bool EsIdIncDescriptor::write(ByteStream& s) {
  return writeHeader(s) && (Mp4WriteU32(s, Track_ID) || fail(kMp4ShortWrite));
}

int64_t EsIdIncDescriptor::updateSize() { return setContentSize(4); }

// ---------------------------------------------------------------- tag 2

InitialObjectDescriptor::InitialObjectDescriptor() : InitialObjectDescriptor(descriptor::kInitialObjectDescriptorTag) {}

InitialObjectDescriptor::InitialObjectDescriptor(uint8_t t) : Mp4Descriptor(t) {}

bool InitialObjectDescriptor::readFields(ByteStream& s) {
  if (!readHeader(s)) return false;
  uint16_t word = 0;
  // The word is unpacked only after all seven bytes have arrived, so a short read leaves the ID
  // and flags as they were.
  const bool ok = Mp4ReadU16(s, word) && Mp4ReadU8(s, ODProfileLevelIndication) &&
                  Mp4ReadU8(s, sceneProfileLevelIndication) && Mp4ReadU8(s, audioProfileLevelIndication) &&
                  Mp4ReadU8(s, visualProfileLevelIndication) && Mp4ReadU8(s, graphicsProfileLevelIndication);
  if (!ok) return fail(kMp4ShortRead);
  ObjectDescriptorID = word >> 6;
  URL_Flag = (word >> 5) & 1;
  includeInlineProfileLevelFlag = (word >> 4) & 1;
  return !URL_Flag || fail(kDescUrlUnsupported);
}

bool InitialObjectDescriptor::writeFields(ByteStream& s) {
  if (URL_Flag) return fail(kDescUrlUnsupported);
  if (!writeHeader(s)) return false;
  // ID 1 gives 0x005F with the inline flag set and 0x004F without it.
  const uint16_t word =
      static_cast<uint16_t>((ObjectDescriptorID & 0x3FF) << 6 | (includeInlineProfileLevelFlag ? 0x10 : 0) | 0x0F);
  const bool ok = Mp4WriteU16(s, word) && Mp4WriteU8(s, ODProfileLevelIndication) &&
                  Mp4WriteU8(s, sceneProfileLevelIndication) && Mp4WriteU8(s, audioProfileLevelIndication) &&
                  Mp4WriteU8(s, visualProfileLevelIndication) && Mp4WriteU8(s, graphicsProfileLevelIndication);
  return ok || fail(kMp4ShortWrite);
}

bool InitialObjectDescriptor::read(ByteStream& s) { return readFields(s) && checkEnd(s); }

bool InitialObjectDescriptor::write(ByteStream& s) { return writeFields(s); }

int64_t InitialObjectDescriptor::updateSize() { return setContentSize(kFieldBytes); }

// ---------------------------------------------------------------- tag 16

Mp4InitialObjectDescriptor::Mp4InitialObjectDescriptor()
    : InitialObjectDescriptor(descriptor::kMp4InitialObjectDescriptorTag) {}

bool Mp4InitialObjectDescriptor::read(ByteStream& s) {
  // Cleared first so that reading into a used object does not add to its old list.
  esIdIncs.clear();
  if (!readFields(s)) return false;
  try {
    for (;;) {
      const int64_t at = s.tell();
      if (at < 0) return fail(kMp4TellFailed);
      // The list carries no count, so the position against contentEnd decides when it stops; with
      // exactly seven content bytes it stays empty.
      if (at >= contentEnd()) break;
      // The element is added before it is read, so a failed read leaves an incomplete last entry.
      esIdIncs.emplace_back();
      if (!readMember(s, esIdIncs.back())) return false;
    }
  } catch (const std::bad_alloc&) {
    return fail(kMp4NoMemory);
  }
  return checkEnd(s);
}

bool Mp4InitialObjectDescriptor::write(ByteStream& s) {
  if (!writeFields(s)) return false;
  for (EsIdIncDescriptor& d : esIdIncs) {
    if (!d.write(s)) return fail(d.lastError);
  }
  return true;
}

int64_t Mp4InitialObjectDescriptor::updateSize() {
  int64_t content = kFieldBytes;
  for (EsIdIncDescriptor& d : esIdIncs) {
    const int64_t part = d.updateSize();
    if (part < 0) return failSize(d.lastError);
    content += part;  // each at most 2^32 + 6, a vector no longer than memory
  }
  return setContentSize(content);
}
