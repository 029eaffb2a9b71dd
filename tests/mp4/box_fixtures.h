/*
 * Builds boxes from the inside out, so every box and descriptor size is computed from the content
 * it wraps. Positions, sample sizes and durations are literals instead and have to agree with each
 * other across functions. AlsFile joins the pieces into one file, and its order counts: the chunk
 * offsets in Stbl are measured from the start of that file, so a change to the length of what
 * precedes the audio means changing them as well.
 */
#pragma once
// Byte fixtures of whole boxes, laid out as this system's MP4 writer lays
// out an ALS file, for the parse-and-write-back tests.
#include "box_bytes.h"

namespace fixture {

// The identity transform: 0x00010000 is 1.0 in 16.16 fixed point, while the last entry is 2.30,
// where 1.0 is 0x40000000.
inline Bytes Matrix() {
  return Fields().u32(0x00010000).u32(0).u32(0).u32(0).u32(0x00010000).u32(0).u32(0).u32(0).u32(0x40000000);
}

inline Bytes Ftyp() { return Box("ftyp", Fields().cc("mp42").u32(0).cc("mp42").cc("isom")); }

// The fields of 'mvhd' after the times: rate, volume, reserved, matrix,
// pre_defined, next_track_ID.
inline Bytes MovieFields(uint32_t nextTrackId) {
  // Rate 1.0 is 16.16 fixed point and volume 1.0 is 8.8, hence 0x0100.
  return Fields().u32(0x00010000).u16(0x0100).zeros(10).raw(Matrix()).zeros(24).u32(nextTrackId);
}

inline Bytes Mvhd(uint32_t duration) {
  // Version 0 means 32-bit times. 3000000000 is above 2^31 - 1, so it comes back intact only if
  // read as unsigned.
  return FullBox("mvhd", 0, 0, Fields().u32(3000000000u).u32(3000000000u).u32(48000).u32(duration).raw(MovieFields(2)));
}

inline Bytes Iods() {
  return FullBox("iods", 0, 0,
                 Desc(0x10, Cat({Fields().u16(0x004F).u8(0xFF).u8(0xFF).u8(0xFE).u8(0xFF).u8(0xFF),
                                 Desc(0x0E, Fields().u32(1))})));
}

inline Bytes Tkhd(uint32_t duration) {
  return FullBox("tkhd", 0, 1,
                 Fields()
                     .u32(3000000000u)
                     .u32(3000000000u)
                     .u32(1)
                     .u32(0)
                     .u32(duration)
                     .zeros(8)
                     .u16(0)
                     .u16(0)
                     .u16(0x0100)
                     .u16(0)
                     .raw(Matrix())
                     .u32(0)
                     .u32(0));
}

inline Bytes Mdhd(uint32_t duration) {
  // 0x55C4 is the language "und", three letters of 5 bits each, counted from a = 1: 21, 14, 4.
  return FullBox("mdhd", 0, 0, Fields().u32(3000000000u).u32(3000000000u).u32(48000).u32(duration).u16(0x55C4).u16(0));
}

inline Bytes Hdlr(const char* handlerType, const std::string& name = "") {
  return FullBox("hdlr", 0, 0, Fields().u32(0).cc(handlerType).zeros(12).str(name));
}

// An ES_Descriptor as the writer makes it, around the configuration bytes.
inline Bytes EsDescriptorBytes(const Bytes& config, uint32_t bufferSizeDB, uint32_t maxBitrate, uint32_t avgBitrate) {
  // bufferSizeDB shares its word with the stream type byte 0x15, so it must stay below 2^24.
  const Bytes decoderConfig = Desc(
      0x04,
      Cat({Fields().u8(0x40).u32(0x15000000u | bufferSizeDB).u32(maxBitrate).u32(avgBitrate), Desc(0x05, config)}));
  return Desc(0x03, Cat({Fields().u16(0).u8(0), decoderConfig, Desc(0x06, Fields().u8(2))}));
}

inline Bytes Mp4a(uint16_t channels, uint16_t bits, uint32_t rate, const Bytes& esdsContent) {
  // The rate is 16.16 fixed point, so only rates below 65536 fit: 48000 becomes 0xBB800000.
  return Box("mp4a", Cat({Fields().zeros(6).u16(1).zeros(8).u16(channels).u16(bits).zeros(4).u32(rate << 16),
                          FullBox("esds", 0, 0, esdsContent)}));
}

inline Bytes Stbl(const Bytes& sampleEntry) {
  // Three samples, one per chunk: the durations 2 * 4096 + 1000 make the 9192 used in the headers,
  // and each offset is the one before plus that sample's size, 44 + 4000 = 4044 and 4044 + 3900 =
  // 7944.
  return Box("stbl", Cat({FullBox("stsd", 0, 0, Cat({Fields().u32(1), sampleEntry})),
                          FullBox("stts", 0, 0, Fields().u32(2).u32(2).u32(4096).u32(1).u32(1000)),
                          FullBox("stsz", 0, 0, Fields().u32(0).u32(3).u32(4000).u32(3900).u32(1200)),
                          FullBox("stsc", 0, 0, Fields().u32(1).u32(1).u32(1).u32(1)),
                          FullBox("stco", 0, 0, Fields().u32(3).u32(44).u32(4044).u32(7944))}));
}

// mdia with its handler, around a minf made from `stbl`.
inline Bytes Mdia(const char* handlerType, const Bytes& mediaHeader, const Bytes& stbl) {
  // Flag 1 on 'url ' says the media is in this same file, so no location string follows.
  const Bytes dinf = Box("dinf", FullBox("dref", 0, 0, Cat({Fields().u32(1), FullBox("url ", 0, 1, {})})));
  return Box("mdia", Cat({Mdhd(9192), Hdlr(handlerType), Box("minf", Cat({mediaHeader, dinf, stbl}))}));
}

inline Bytes Smhd() { return FullBox("smhd", 0, 0, Fields().u16(0).u16(0)); }

// The 'oafi' meta box: header item 1 and trailer item 2, 32-bit fields.
inline Bytes OafiMeta() {
  const Bytes iloc = FullBox("iloc", 0, 0,
                             Fields()
                                 .u8(0x44)
                                 .u8(0x40)
                                 .u16(2)
                                 .u16(1)
                                 .u16(0)
                                 .u32(40)
                                 .u16(1)
                                 .u32(40)
                                 .u32(44)
                                 .u16(2)
                                 .u16(0)
                                 .u32(9144)
                                 .u16(1)
                                 .u32(9144)
                                 .u32(8));
  return Box("meta", Cat({Hdlr("oafi"), FullBox("data", 0, 0, Fields().u8(0x10).u16(1).u16(2).u16(0)), iloc}));
}

// A whole ALS file: ftyp, mdat, moov with one ALS track, meta.
inline Bytes AlsFile() {
  // cc copies four bytes, so the literal "ALS" brings its NUL along as the fourth.
  const Bytes config = Fields().u8(0xF8).u8(0x9E).u8(0x01).u8(0x77).u8(0x00).u8(0x00).cc("ALS").u32(48000);
  const Bytes mp4a = Mp4a(2, 16, 48000, EsDescriptorBytes(config, 4000, 375000, 300000));
  const Bytes trak = Box("trak", Cat({Tkhd(9192), Mdia("soun", Smhd(), Stbl(mp4a))}));
  // ftyp takes 24 bytes and the mdat header 8, so the filler ends at byte 9152. The last sample
  // ends at 7944 + 1200 = 9144, which leaves the 8 bytes that OafiMeta gives as the length of item
  // 2.
  return Cat(
      {Ftyp(), Box("mdat", Bytes(9152 - 8 - 24, 0x5A)), Box("moov", Cat({Mvhd(9192), Iods(), trak})), OafiMeta()});
}

}  // namespace fixture
