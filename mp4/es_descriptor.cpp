/*
 * Codes one elementary stream's descriptor: an ID, a byte of flags and priority, optional IDs
 * chosen by the flags, then two embedded descriptors in fixed order. The same flags steer read,
 * write and updateSize, so they must not change between sizing and writing.
 */
#include "mp4/es_descriptor.h"

#include "mp4/box_stream_io.h"
#include "mp4/mp4_errors.h"

EsDescriptor::EsDescriptor() : Mp4Descriptor(descriptor::kEsDescriptorTag) {}

bool EsDescriptor::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  uint8_t f = 0;
  if (!Mp4ReadU16(s, ES_ID) || !Mp4ReadU8(s, f)) return fail(kMp4ShortRead);
  streamDependenceFlag = f >> 7 & 1;
  URL_Flag = f >> 6 & 1;
  OCRstreamFlag = f >> 5 & 1;
  streamPriority = f & 0x1F;
  if (streamDependenceFlag && !Mp4ReadU16(s, dependsOn_ES_ID)) return fail(kMp4ShortRead);
  // The URL would come before OCR_ES_Id, so parsing cannot simply carry on past it.
  if (URL_Flag) return fail(kDescUrlUnsupported);
  if (OCRstreamFlag && !Mp4ReadU16(s, OCR_ES_Id)) return fail(kMp4ShortRead);
  return readMember(s, decConfigDescr) && readMember(s, slConfigDescr) && checkEnd(s);
}

bool EsDescriptor::write(ByteStream& s) {
  if (URL_Flag) return fail(kDescUrlUnsupported);
  if (!writeHeader(s)) return false;
  // The URL bit needs no place here because write has already refused a set URL_Flag.
  const uint8_t f = static_cast<uint8_t>(streamDependenceFlag << 7 | OCRstreamFlag << 5 | (streamPriority & 0x1F));
  bool ok = Mp4WriteU16(s, ES_ID) && Mp4WriteU8(s, f);
  if (ok && streamDependenceFlag) ok = Mp4WriteU16(s, dependsOn_ES_ID);
  if (ok && OCRstreamFlag) ok = Mp4WriteU16(s, OCR_ES_Id);
  if (!ok) return fail(kMp4ShortWrite);
  if (!decConfigDescr.write(s)) return fail(decConfigDescr.lastError);
  return slConfigDescr.write(s) || fail(slConfigDescr.lastError);
}

int64_t EsDescriptor::updateSize() {
  const int64_t config = decConfigDescr.updateSize();
  if (config < 0) return failSize(decConfigDescr.lastError);
  const int64_t sl = slConfigDescr.updateSize();
  if (sl < 0) return failSize(slConfigDescr.lastError);
  // 3 is ES_ID plus the flag byte. With only OCRstreamFlag set, config 20 and sl 3, the content is
  // 3 + 2 + 20 + 3 = 28.
  return setContentSize(3 + (streamDependenceFlag ? 2 : 0) + (OCRstreamFlag ? 2 : 0) + config + sl);
}
