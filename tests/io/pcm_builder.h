/*
 * Assembles audio container files in memory and runs the PCM analysis or a single parser on them.
 * Bytes appends fields in either byte order; the chunk functions wrap content in an id and a size,
 * and the file functions join chunks under a RIFF, FORM, Wave64 or RF64 header. Sizes are computed
 * from the content, so a test makes damage by passing contradictory format values, writing a chunk
 * by hand or overwriting bytes of the result. Analyse and RunParser then store the bytes in a
 * temporary file, since the code under test reads from an AudioFile.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "io/audio_file.h"
#include "io/pcm_container.h"
#include "temp_dir.h"

// Builds PCM container files byte by byte, so tests can describe exactly the
// header (or the damage) they need.
struct Bytes {
  std::vector<uint8_t> v;
  // Keeps the low 8 bits, so the wider writers can pass shifted values without masking. Returning
  // the object lets calls be chained in file order.
  Bytes& u8(uint32_t x) {
    v.push_back(uint8_t(x));
    return *this;
  }
  // Low byte first: 0x1234 is stored as 34 12, and the 32- and 64-bit forms build on the same
  // order.
  Bytes& le16(uint32_t x) { return u8(x).u8(x >> 8); }
  Bytes& le32(uint32_t x) { return le16(x).le16(x >> 16); }
  Bytes& le64(uint64_t x) { return le32(uint32_t(x)).le32(uint32_t(x >> 32)); }
  Bytes& be16(uint32_t x) { return u8(x >> 8).u8(x); }
  Bytes& be32(uint32_t x) { return be16(x >> 16).be16(x); }
  // The terminating zero is not written, so a four-character id takes exactly 4 bytes.
  Bytes& str(const char* s) {
    v.insert(v.end(), s, s + std::strlen(s));
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& b) {
    v.insert(v.end(), b.begin(), b.end());
    return *this;
  }
  Bytes& raw(const uint8_t* b, size_t n) {
    v.insert(v.end(), b, b + n);
    return *this;
  }
  Bytes& zeros(size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  size_t size() const { return v.size(); }
};

// The 16 basic fmt bytes. The alignment is a parameter of its own, not derived from channels and
// bits, so that tests can make them disagree.
inline std::vector<uint8_t> FmtContent(uint16_t tag, uint16_t ch, uint32_t rate, uint16_t bits, uint16_t align) {
  return Bytes().le16(tag).le16(ch).le32(rate).le32(rate * align).le16(align).le16(bits).v;
}

// WAVE_FORMAT_EXTENSIBLE content (40 bytes) with the given SubFormat code.
inline std::vector<uint8_t> ExtensibleFmt(uint16_t ch, uint32_t rate, uint16_t bits, uint16_t valid,
                                          uint32_t subFormat = 1) {
  // Sample widths round up to whole bytes: 20 bits take 3, so a stereo frame takes 6.
  const uint16_t align = uint16_t(ch * ((bits + 7) / 8));
  Bytes b;
  // 22 is the number of bytes that follow this field, which brings the content to 16 + 2 + 22 =
  // 40.
  b.raw(FmtContent(0xFFFE, ch, rate, bits, align)).le16(22).le16(valid).le32(3);
  b.le32(subFormat).le16(0).le16(0x10).u8(0x80).u8(0).u8(0).u8(0xAA).u8(0).u8(0x38).u8(0x9B).u8(0x71);
  return b.v;
}

// A RIFF chunk: id, little-endian size, content, and the pad byte after an odd size.
inline std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& content, bool pad = true) {
  Bytes b;
  // The size leaves out the pad: 25 content bytes record 25 but take 8 + 25 + 1 = 34 in the file.
  b.str(id).le32(uint32_t(content.size())).raw(content);
  if (pad && (content.size() & 1)) b.u8(0);
  return b.v;
}

inline std::vector<uint8_t> Wave(const std::vector<std::vector<uint8_t>>& chunks) {
  Bytes body;
  for (const auto& c : chunks) body.raw(c);
  // The RIFF size covers the form type and the chunks, hence the 4, but not the 8 bytes of id and
  // size before them.
  return Bytes().str("RIFF").le32(uint32_t(body.size() + 4)).str("WAVE").raw(body.v).v;
}

// A plain integer WAVE: 16-byte fmt, optional chunks before data, audio, optional chunks after.
inline std::vector<uint8_t> SimpleWave(uint16_t ch, uint16_t bits, const std::vector<uint8_t>& audio,
                                       const std::vector<std::vector<uint8_t>>& before = {},
                                       const std::vector<std::vector<uint8_t>>& after = {}) {
  std::vector<std::vector<uint8_t>> chunks;
  const uint16_t align = uint16_t(ch * ((bits + 7) / 8));
  chunks.push_back(Chunk("fmt ", FmtContent(1, ch, 44100, bits, align)));
  for (const auto& c : before) chunks.push_back(c);
  chunks.push_back(Chunk("data", audio));
  for (const auto& c : after) chunks.push_back(c);
  return Wave(chunks);
}

// 80-bit extended sample rate.
inline std::vector<uint8_t> Extended(uint32_t rate) {
  // Finds the highest set bit, then shifts it to the top of the mantissa. For 44100 that is bit
  // 15, giving exponent 16383 + 15 = 0x400E and mantissa 0xAC440000.
  int e = 31;
  while (e > 0 && !(rate & (1u << e))) --e;
  const uint32_t m = rate << (31 - e);
  return Bytes().be16(uint32_t(16383 + e)).be32(m).be32(0).v;
}

inline std::vector<uint8_t> Aiff(uint16_t ch, uint32_t frames, uint16_t bits, uint32_t rate,
                                 const std::vector<uint8_t>& audio,
                                 const std::vector<std::vector<uint8_t>>& before = {}, uint32_t offset = 0) {
  Bytes body;
  // COMM content is 2 + 4 + 2 + 10 = 18 bytes. The frame count is taken as given, so it may
  // disagree with the audio.
  body.str("COMM").be32(18).be16(ch).be32(frames).be16(bits).raw(Extended(rate));
  for (const auto& c : before) body.raw(c);
  // The SSND size includes its two 4-byte fields and the offset bytes, hence 8 + offset + audio.
  // No pad follows odd audio.
  body.str("SSND").be32(uint32_t(8 + offset + audio.size())).be32(offset).be32(0).zeros(offset).raw(audio);
  return Bytes().str("FORM").be32(uint32_t(body.size() + 4)).str("AIFF").raw(body.v).v;
}

inline std::vector<uint8_t> AiffChunk(const char* id, const std::vector<uint8_t>& content) {
  Bytes b;
  b.str(id).be32(uint32_t(content.size())).raw(content);
  if (content.size() & 1) b.u8(0);
  return b.v;
}

// Wave64 GUIDs for the chunk builders.
inline std::vector<uint8_t> W64Guid(const char* fourcc) {
  Bytes b;
  b.str(fourcc);
  // The 12 bytes after the id differ between the outer riff GUID and the others; either way the
  // GUID is 16 bytes long.
  if (std::strcmp(fourcc, "riff") == 0) {
    b.raw({0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00});
  } else {
    b.raw({0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A});
  }
  return b.v;
}

inline std::vector<uint8_t> W64Chunk(const char* fourcc, const std::vector<uint8_t>& content, bool align = true) {
  Bytes b;
  // Unlike a RIFF size, this one counts its own 24-byte header of GUID and size.
  b.raw(W64Guid(fourcc)).le64(24 + content.size()).raw(content);
  // The header is a multiple of 8, so the content alone decides the fill: 6 bytes need 2 zeros,
  // and the outer remainder turns a fill of 8 into 0.
  if (align) b.zeros((8 - content.size() % 8) % 8);
  return b.v;
}

inline std::vector<uint8_t> Wave64(const std::vector<std::vector<uint8_t>>& chunks) {
  Bytes body;
  for (const auto& c : chunks) body.raw(c);
  return Bytes().raw(W64Guid("riff")).le64(40 + body.size()).raw(W64Guid("wave")).raw(body.v).v;
}

// RF64 with a ds64 chunk (optionally with a table), fmt, extra chunks and data.
inline std::vector<uint8_t> Rf64(const std::vector<uint8_t>& fmt, const std::vector<uint8_t>& audio,
                                 uint64_t sampleCount, uint32_t tableEntries = 0,
                                 const std::vector<std::vector<uint8_t>>& before = {}) {
  Bytes ds;
  // These fields make 28 bytes, so the chunk takes 36 without table entries; each entry below adds
  // 4 + 8 = 12.
  ds.le64(0).le64(audio.size()).le64(sampleCount).le32(tableEntries);
  for (uint32_t i = 0; i < tableEntries; ++i) ds.str("junk").le64(1000 + i);
  Bytes body;
  body.str("WAVE").raw(Chunk("ds64", ds.v)).raw(Chunk("fmt ", fmt));
  for (const auto& c : before) body.raw(c);
  // All ones in the 32-bit size mean that the real data size is the one in ds64.
  body.str("data").le32(0xFFFFFFFFu).raw(audio);
  return Bytes().str("RF64").le32(0xFFFFFFFFu).raw(body.v).v;
}

// Runs the analysis on `bytes` written to a file.
struct Analysis {
  // Stays -99 when the file could not be written or opened, which keeps a setup failure apart from
  // a refusal by the analysis.
  int result = -99;
  AudioFormat format;
  bool lsbCheck = false;
  int64_t positionAfter = -1;
};

// `notes` (if given) receives what the analysis notes besides the format.
inline Analysis Analyse(const std::vector<uint8_t>& bytes, bool rawMode = false, const RawFormat& raw = RawFormat(),
                        PcmNotes* notes = nullptr) {
  TempDir dir;
  const std::string path = dir.File("in.pcm");
  Analysis a;
  if (!WriteFileBytes(path, bytes)) return a;
  AudioFile* f = nullptr;
  if (OpenAudioFileForReading(path.c_str(), &f) != 0) return a;
  a.result = AnalysePcm(f, rawMode, raw, a.format, a.lsbCheck, notes);
  // Taken before the close so that tests can check that the analysis returned to the start of the
  // file.
  a.positionAfter = TellAudioFile(f);
  CloseAudioFile(f);
  return a;
}

// Runs one parser on `bytes`; returns its result.
template <typename Fn>
int64_t RunParser(const std::vector<uint8_t>& bytes, Fn fn) {
  TempDir dir;
  const std::string path = dir.File("in.pcm");
  if (!WriteFileBytes(path, bytes)) return -99;
  AudioFile* f = nullptr;
  if (OpenAudioFileForReading(path.c_str(), &f) != 0) return -99;
  // The callback borrows the open handle and must not close it, since that happens here.
  const int64_t r = fn(f);
  CloseAudioFile(f);
  return r;
}
