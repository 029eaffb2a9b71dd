/*
 * Gives the numeric codes by which boxes are created, compared and written. FourCC packs the
 * characters in the order a big-endian read yields, so a type field from a stream compares
 * directly with a constant. The values are computed at compile time, which lets them serve as case
 * labels. Separate namespaces keep box and handler codes apart, since both have a kHint.
 */
#pragma once
// Four-character codes of the boxes, sample entries and handlers the library
// knows. A code is held with its first character in the most significant byte.
#include <cstdint>

// The array reference accepts exactly four characters and the closing NUL, so a literal of another
// length does not compile. "moov" gives 0x6D6F6F76.
constexpr uint32_t FourCC(const char (&c)[5]) {
  // The cast to uint8_t comes first because char may be signed: a byte such as 0xA9 would
  // otherwise widen to 0xFFFFFFA9 and overwrite the other characters' bits.
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
         uint32_t(uint8_t(c[3]));
}

namespace box {
constexpr uint32_t kBxml = FourCC("bxml");
constexpr uint32_t kCdsc = FourCC("cdsc");
constexpr uint32_t kCo64 = FourCC("co64");
constexpr uint32_t kCtts = FourCC("ctts");
// Mp4BoxFactory::createBox has no case for this code, nor for kEsds, kIods, kMp4a and kUuid;
// unless a derived factory adds one, parseBox reads such boxes as raw boxes.
constexpr uint32_t kData = FourCC("data");
constexpr uint32_t kDinf = FourCC("dinf");
constexpr uint32_t kDref = FourCC("dref");
constexpr uint32_t kEdts = FourCC("edts");
constexpr uint32_t kEsds = FourCC("esds");
constexpr uint32_t kFree = FourCC("free");
constexpr uint32_t kFtyp = FourCC("ftyp");
constexpr uint32_t kHdlr = FourCC("hdlr");
// Has the same value as handler::kHint, 0x68696E74, but names a box.
constexpr uint32_t kHint = FourCC("hint");
constexpr uint32_t kHmhd = FourCC("hmhd");
constexpr uint32_t kIinf = FourCC("iinf");
constexpr uint32_t kIloc = FourCC("iloc");
constexpr uint32_t kInfe = FourCC("infe");
constexpr uint32_t kIods = FourCC("iods");
constexpr uint32_t kMdat = FourCC("mdat");
constexpr uint32_t kMdhd = FourCC("mdhd");
constexpr uint32_t kMdia = FourCC("mdia");
constexpr uint32_t kMeta = FourCC("meta");
constexpr uint32_t kMfra = FourCC("mfra");
constexpr uint32_t kMinf = FourCC("minf");
constexpr uint32_t kMoof = FourCC("moof");
constexpr uint32_t kMoov = FourCC("moov");
constexpr uint32_t kMp4a = FourCC("mp4a");
constexpr uint32_t kMvex = FourCC("mvex");
constexpr uint32_t kMvhd = FourCC("mvhd");
constexpr uint32_t kNmhd = FourCC("nmhd");
constexpr uint32_t kPitm = FourCC("pitm");
constexpr uint32_t kSkip = FourCC("skip");
constexpr uint32_t kSmhd = FourCC("smhd");
constexpr uint32_t kStbl = FourCC("stbl");
constexpr uint32_t kStco = FourCC("stco");
constexpr uint32_t kStsc = FourCC("stsc");
constexpr uint32_t kStsd = FourCC("stsd");
constexpr uint32_t kStsz = FourCC("stsz");
constexpr uint32_t kStts = FourCC("stts");
constexpr uint32_t kStz2 = FourCC("stz2");
constexpr uint32_t kTkhd = FourCC("tkhd");
constexpr uint32_t kTraf = FourCC("traf");
constexpr uint32_t kTrak = FourCC("trak");
constexpr uint32_t kTref = FourCC("tref");
constexpr uint32_t kUdta = FourCC("udta");
// The trailing space belongs to the code, giving 0x75726C20; 'urn ' and 'xml ' are padded in the
// same way.
constexpr uint32_t kUrl = FourCC("url ");
constexpr uint32_t kUrn = FourCC("urn ");
constexpr uint32_t kUuid = FourCC("uuid");
constexpr uint32_t kVmhd = FourCC("vmhd");
constexpr uint32_t kXml = FourCC("xml ");
}  // namespace box

// Handler types (hdlr handler_type), which choose the sample entry class.
namespace handler {
// These are compared with a handler type, not with a box type, in createSampleEntry.
constexpr uint32_t kSound = FourCC("soun");
constexpr uint32_t kVideo = FourCC("vide");
constexpr uint32_t kHint = FourCC("hint");
constexpr uint32_t kOafi = FourCC("oafi");
}  // namespace handler
