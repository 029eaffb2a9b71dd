// What the container analysis notes besides the format: streamed WAVE files
// taken with their whole sample frames, AIFF-C sample codings, and the reason
// for every kind of refusal.
#include <gtest/gtest.h>

#include <string>

#include "io/pcm_container.h"
#include "pcm_builder.h"

namespace {

// Pairs an analysis with the notes it filled in, so a test can hold the verdict, the format and
// the reason text of one run against each other.
struct Noted {
  Analysis analysis;
  PcmNotes notes;
};

// Passes the address of the notes as the last argument of Analyse, which is how they come back
// beside the result. The defaults suit container files; raw tests set `rawMode` and describe the
// layout in `raw`.
Noted AnalyseNoted(const std::vector<uint8_t>& bytes, bool rawMode = false, const RawFormat& raw = RawFormat()) {
  Noted n;
  n.analysis = Analyse(bytes, rawMode, raw, &n.notes);
  return n;
}

// A plain 16-bit stereo WAVE whose data chunk declares `declared` bytes and
// holds `audio`.
std::vector<uint8_t> WaveDeclaring(uint32_t declared, const std::vector<uint8_t>& audio) {
  // The RIFF size is 0xFFFFFFFF in every file built here, the complete ones included, so only the
  // data chunk's size varies between cases. The audio starts at byte 44: 12 for the RIFF head, 24
  // for the format chunk and 8 for the data head. No pad byte follows audio of odd length.
  return Bytes()
      .str("RIFF")
      .le32(0xFFFFFFFFu)
      .str("WAVE")
      .raw(Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4)))
      .str("data")
      .le32(declared)
      .raw(audio)
      .v;
}

// AIFF-C: FORM/AIFC, an FVER chunk, COMM with the compression type and its
// name (a Pascal string padded to an even length), SSND.
std::vector<uint8_t> Aifc(const char* type, uint16_t ch, uint32_t frames, uint16_t bits,
                          const std::vector<uint8_t>& audio, const char* name = "not compressed") {
  // COMM is built on its own first because its size depends on the name and must be written ahead
  // of its content.
  Bytes comm;
  comm.be16(ch).be32(frames).be16(bits).raw(Extended(44100)).str(type);
  const size_t len = std::strlen(name);
  comm.u8(uint32_t(len)).str(name);
  // The count byte belongs to the padded length, so names of even length get the pad: "not
  // compressed" takes 1 + 14 + 1 = 16 bytes, while "little endian" fills 1 + 13 = 14 and needs
  // none.
  if ((len + 1) & 1) comm.u8(0);
  Bytes body;
  body.str("AIFC").str("FVER").be32(4).be32(0xA2805140u);
  body.str("COMM").be32(uint32_t(comm.size())).raw(comm.v);
  // The SSND size counts the two zero words (offset and block size) as well as the audio, hence
  // the 8.
  body.str("SSND").be32(uint32_t(8 + audio.size())).be32(0).be32(0).raw(audio);
  return Bytes().str("FORM").be32(uint32_t(body.size())).raw(body.v).v;
}

TEST(PcmNotes, StreamedWaveKeepsTheWholeFramesPresent) {
  const struct {
    const char* what;
    uint32_t declared;
    size_t present;
    bool pastEnd;
  } cases[] = {
      {"size left 0xFFFFFFFF by a writer on a pipe", 0xFFFFFFFFu, 400, true},
      {"size left 0x7FFFF000 by sox on a pipe", 0x7FFFF000u, 400, true},
      {"cut file, partial last frame", 400, 397, true},
      {"cut inside the first frame", 400, 3, true},
      {"cut right after the data head", 400, 0, true},
      {"complete file", 400, 400, false},
      {"complete file with bytes behind the data", 396, 400, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Case by case, `declared` is what the data chunk claims and `present` what really follows it;
    // the file ends right after those bytes.
    const Noted n = AnalyseNoted(WaveDeclaring(c.declared, Pattern(c.present)));
    ASSERT_EQ(n.analysis.result, 0);
    EXPECT_EQ(n.notes.dataPastEnd, c.pastEnd);
    // The declared size is noted only when it runs past the end; for a complete data chunk the
    // note stays 0.
    EXPECT_EQ(n.notes.declaredDataBytes, c.pastEnd ? c.declared : 0u);
    EXPECT_FALSE(n.notes.Refused());
    EXPECT_EQ(n.analysis.format.headerSize, 44);
    // The smaller of the two sizes bounds the audio. The types differ, so std::min needs its
    // argument named.
    const size_t audioBytes = std::min<size_t>(c.declared, c.present);
    EXPECT_EQ(n.analysis.format.samples, int64_t(audioBytes / 4));
    // Whatever is not a whole 4-byte frame counts as trailer. With 397 of 400 bytes present there
    // are 99 samples and 1 trailer byte; with 396 declared and 400 present, also 99 samples, but 4
    // trailer bytes from behind the chunk.
    EXPECT_EQ(n.analysis.format.trailerSize, int64_t(c.present - audioBytes / 4 * 4));
    EXPECT_EQ(n.analysis.positionAfter, 0);
  }
}

TEST(PcmNotes, OnlyWaveIsTakenAsStreamed) {
  // The other containers state their sizes where a pipe writer cannot leave
  // a placeholder: a data chunk past the end is a damaged file.
  std::vector<uint8_t> w64 = Wave64({W64Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4)), W64Chunk("data", Pattern(40))});
  // Dropping two bytes leaves 38 of the 40 audio bytes, so nine whole frames are still there. The
  // file must be refused all the same, where a WAVE would keep those nine.
  w64.resize(w64.size() - 2);
  std::vector<uint8_t> aiff = Aiff(2, 10, 16, 44100, Pattern(40));
  aiff.resize(aiff.size() - 2);
  std::vector<uint8_t> rf64 = Rf64(FmtContent(1, 2, 44100, 16, 4), Pattern(40), 10);
  rf64.resize(rf64.size() - 2);
  for (const auto& file : {w64, aiff, rf64}) {
    const Noted n = AnalyseNoted(file);
    EXPECT_EQ(n.analysis.result, -1);
    EXPECT_FALSE(n.notes.dataPastEnd);
    EXPECT_STREQ(n.notes.refusal, "data chunk ends before its declared size");
  }
}

TEST(PcmNotes, AifcCodings) {
  const struct {
    const char* type;
    uint16_t bits;
    const char* name;
    uint8_t msbFirst;
    int floating, resolution, intResolution;
  } cases[] = {
      {"NONE", 16, "not compressed", 1, 0, 16, 16},
      {"NONE", 24, "", 1, 0, 24, 24},  // empty name: count byte and pad
      {"sowt", 16, "", 0, 0, 16, 16},
      {"sowt", 20, "little endian", 0, 0, 24, 20},
      {"fl32", 32, "32-bit floating point", 1, 1, 32, 24},
      {"FL32", 32, "Float 32", 1, 1, 32, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Samples take whole bytes: 20 bits round up to 3, so a stereo frame has 6 bytes.
    const size_t frameBytes = 2u * ((c.bits + 7u) / 8u);
    // Three bytes more than COMM's 10 frames need are put inside SSND. They must come out as
    // trailer, which shows that the frame count, not the chunk size, sets the number of samples.
    const std::vector<uint8_t> file = Aifc(c.type, 2, 10, c.bits, Pattern(10 * frameBytes + 3), c.name);
    const Noted n = AnalyseNoted(file);
    ASSERT_EQ(n.analysis.result, 0) << n.notes.refusal;
    EXPECT_EQ(n.analysis.format.fileType, kFileAiff);
    EXPECT_EQ(n.analysis.format.msbFirst, c.msbFirst);
    EXPECT_EQ(n.analysis.format.floating, c.floating);
    EXPECT_EQ(n.analysis.format.resolution, c.resolution);
    EXPECT_EQ(n.analysis.format.intResolution, c.intResolution);
    EXPECT_EQ(n.analysis.format.samples, 10);
    // Counted back from the end because the name changes the header length: 72 bytes with an empty
    // name, 86 with "not compressed".
    EXPECT_EQ(n.analysis.format.headerSize, int64_t(file.size() - 10 * frameBytes - 3));
    EXPECT_EQ(n.analysis.format.trailerSize, 3);
    // AnnouncedContainer gets the bytes without the analysis and must name the same container,
    // whatever the coding.
    EXPECT_EQ(AnnouncedContainer(file.data(), file.size()), kFileAiff);
  }
}

// Every refusal says why, in the words a user can act on.
TEST(PcmNotes, RefusalReasons) {
  const std::vector<uint8_t> audio = Pattern(64);
  std::vector<uint8_t> rifx = SimpleWave(2, 16, audio);
  // Only the magic changes; the sizes stay little-endian, so the refusal has to come from the
  // first four bytes.
  rifx[3] = 'X';
  std::vector<uint8_t> aiffFrames = Aiff(2, 100, 16, 44100, audio);  // 100 frames announced, 16 there
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"ADPCM", Wave({Chunk("fmt ", FmtContent(0x11, 2, 44100, 4, 4)), Chunk("data", audio)}),
       "format tag 0x0011 (not PCM or float)"},
      {"double", Wave({Chunk("fmt ", FmtContent(3, 1, 44100, 64, 8)), Chunk("data", audio)}),
       "64-bit float samples"},
      {"16-bit float", Wave({Chunk("fmt ", FmtContent(3, 2, 44100, 16, 4)), Chunk("data", audio)}),
       "16-bit float samples"},
      {"extensible ADPCM", Wave({Chunk("fmt ", ExtensibleFmt(2, 44100, 16, 16, 2)), Chunk("data", audio)}),
       "extensible sub-format 0x0002 (not PCM or float)"},
      {"RIFX", rifx, "big-endian RIFF (RIFX)"},
      {"AVI", Bytes().str("RIFF").le32(100).str("AVI ").zeros(40).v, "RIFF form type 'AVI ' (not WAVE)"},
      {"ulaw", Aifc("ulaw", 1, 10, 8, Pattern(10)), "AIFF-C compression 'ulaw'"},
      {"ima4", Aifc("ima4", 1, 10, 16, Pattern(20)), "AIFF-C compression 'ima4'"},
      {"fl64", Aifc("fl64", 1, 10, 64, Pattern(80)), "64-bit float samples"},
      {"fl32 of 16 bits", Aifc("fl32", 1, 10, 16, Pattern(20)), "AIFF-C compression 'fl32' with 16-bit samples"},
      {"8SVX", Bytes().str("FORM").be32(100).str("8SVX").zeros(40).v, "FORM type '8SVX' (not AIFF or AIFF-C)"},
      {"AIFF frames beyond the file", aiffFrames, "data chunk ends before its declared size"},
      {"AIFF of 33 bits", Aiff(2, 2, 33, 44100, Pattern(40)), "33 bits per sample (1 to 32 supported)"},
      {"no fmt", Wave({Chunk("data", audio)}), "no format chunk before the data chunk"},
      {"two fmt", Wave({Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4)), Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4)),
                        Chunk("data", audio)}),
       "two format chunks"},
      {"no data", Wave({Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4))}), "the file ends before the data chunk"},
      {"alignment", Wave({Chunk("fmt ", FmtContent(1, 2, 44100, 16, 2)), Chunk("data", audio)}),
       "block alignment 2 (2 channels of 16 bits take 4 bytes)"},
      {"chunk past the end",
       Bytes().str("RIFF").le32(0).str("WAVE").raw(Chunk("fmt ", FmtContent(1, 2, 44100, 16, 4))).str("LIST").le32(1000).zeros(8).v,
       "chunk 'LIST' of 1000 bytes runs past the end of the file"},
      {"text", Bytes().str("This is a text file, not audio at all.").v,
       "not a WAVE, AIFF, AIFF-C, Sony Wave64 or RF64 file (headerless PCM needs -R)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Noted n = AnalyseNoted(c.bytes);
    EXPECT_EQ(n.analysis.result, -1);
    // The text is compared whole, so rewording a message or changing how it prints a number means
    // changing the table too.
    EXPECT_STREQ(n.notes.refusal, c.reason);
    // A refused file must not also be noted as streamed, even where the audio is short, as with
    // the AIFF of 100 frames.
    EXPECT_FALSE(n.notes.dataPastEnd);
    EXPECT_EQ(n.analysis.positionAfter, 0);
  }
}

TEST(PcmNotes, RawRefusalReasons) {
  RawFormat stereo16;  // 4-byte sample frames
  // Only the header is changed: 1000 bytes cannot fit in 10, and that must be the reason given,
  // although 10 bytes are no whole number of default frames either.
  RawFormat bigHeader;
  bigHeader.headerSize = 1000;
  RawFormat wide;
  wide.wordLength = 40;
  const struct {
    const char* what;
    RawFormat raw;
    const char* reason;
  } cases[] = {
      {"not whole frames", stereo16, "raw audio of 10 bytes is not a whole number of 4-byte sample frames"},
      {"header beyond the file", bigHeader, "raw header of 1000 and trailer of 0 bytes do not fit in the file of 10 bytes"},
      {"word length", wide, "40 bits per sample (1 to 32 supported)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share ten bytes of input. With 4-byte frames they leave a remainder of 2, which
    // gives the first refusal; the other two come from the header size and the word length.
    const Noted n = AnalyseNoted(Pattern(10), true, c.raw);
    EXPECT_EQ(n.analysis.result, -1);
    EXPECT_STREQ(n.notes.refusal, c.reason);
  }
}

}  // namespace
