// Files written by other programs (sox, libsndfile's sndfile-convert), so the
// parsers are held to real writers and not only to our own idea of them.
// Skipped when a tool is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "io/pcm_container.h"
#include "pcm_builder.h"

namespace {

// The shell's own lookup decides, so a tool counts as found just when the commands given to
// RunTool can start it by name. The exit status 0 of `command -v` means found.
bool Have(const char* tool) {
  const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool RunTool(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

struct ToolCase {
  const char* tool;
  const char* make;  // command making "in.<ext>"; @ stands for the directory
  const char* ext;
  const char* toRaw;  // command turning "in.<ext>" into its audio bytes "audio.raw"
  int fileType;
  uint32_t channels;
  int resolution;
  // Differs from resolution only in the float case of the table: a 32-bit float sample carries 24
  // bits of integer precision.
  int intResolution;
  int32_t rate;
  // Counted per channel: 0.25 s at 48000 Hz gives 12000, for stereo as for mono.
  int64_t samples;
};

const ToolCase kCases[] = {
    // 24-bit stereo: sox writes WAVE_FORMAT_EXTENSIBLE and a fact chunk.
    {"sox", "sox -n -b 24 -r 48000 -c 2 @/in.wav synth 0.25 sine 440", "wav", "sox @/in.wav -t s24 -L @/audio.raw",
     kFileWave, 2, 24, 24, 48000, 12000},
    {"sox", "sox -n -b 16 -r 44100 -c 6 @/in.wav synth 0.1 pinknoise", "wav", "sox @/in.wav -t s16 -L @/audio.raw",
     kFileWave, 6, 16, 16, 44100, 4410},
    {"sox", "sox -n -b 16 -r 44100 -c 2 @/in.w64 synth 0.2 sine 300", "w64", "sox @/in.w64 -t s16 -L @/audio.raw",
     kFileWave64, 2, 16, 16, 44100, 8820},
    {"sox", "sox -n -b 24 -r 32000 -c 1 @/in.aiff synth 0.1 sine 300", "aiff", "sox @/in.aiff -t s24 -B @/audio.raw",
     kFileAiff, 1, 24, 24, 32000, 3200},
    {"sox", "sox -n -b 8 -r 8000 -c 1 @/in.wav synth 0.1 sine 300", "wav", "sox @/in.wav -t u8 @/audio.raw", kFileWave,
     1, 8, 8, 8000, 800},
    {"sndfile-convert",
     "sox -n -b 24 -r 48000 -c 2 @/src.wav synth 0.1 sine 440 && sndfile-convert @/src.wav @/in.rf64", "rf64",
     "sox @/src.wav -t s24 -L @/audio.raw", kFileRf64, 2, 24, 24, 48000, 4800},
    {"sndfile-convert",
     "sox -n -b 16 -r 44100 -c 2 @/src.wav synth 0.1 sine 440 && sndfile-convert @/src.wav @/in.aiff", "aiff",
     "sox @/in.aiff -t s16 -B @/audio.raw", kFileAiff, 2, 16, 16, 44100, 4410},
    {"sndfile-convert",
     "sox -n -b 16 -r 44100 -c 1 @/src.wav synth 0.1 sine 440 && sndfile-convert -float32 @/src.wav @/in.wav", "wav",
     "sndfile-convert @/in.wav @/audio.raw", kFileWave, 1, 32, 24, 44100, 4410},
};

// The search resumes behind the inserted directory, so text that came from `dir` is not expanded
// again. With dir "/tmp/x", "@/in.wav" becomes "/tmp/x/in.wav".
std::string Expand(const char* cmd, const std::string& dir) {
  std::string s = cmd;
  for (size_t p = 0; (p = s.find("@/", p)) != std::string::npos; p += dir.size() + 1) s.replace(p, 2, dir + "/");
  return s;
}

TEST(PcmTools, FilesFromOtherWritersParse) {
  if (!Have("sox")) GTEST_SKIP() << "sox is not installed";
  int ran = 0;
  for (const ToolCase& c : kCases) {
    SCOPED_TRACE(c.make);
    // sox makes the source of every case, also of those converted by sndfile-convert, so its
    // absence skips the whole test while a missing converter drops only its own rows.
    if (!Have(c.tool)) continue;
    TempDir dir;
    const std::string& dirPath = dir.Path();
    const std::string in = dirPath + "/in." + c.ext;
    ASSERT_TRUE(RunTool(Expand(c.make, dirPath)));
    const std::vector<uint8_t> file = ReadFileBytes(in);
    const Analysis a = Analyse(file);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.format.fileType, c.fileType);
    EXPECT_EQ(a.format.channels, c.channels);
    EXPECT_EQ(a.format.resolution, c.resolution);
    EXPECT_EQ(a.format.intResolution, c.intResolution);
    EXPECT_EQ(a.format.sampleRate, c.rate);
    EXPECT_EQ(a.format.samples, c.samples);
    // Bytes of all channels; the first case gives 12000 * 2 * 3 = 72000.
    const int64_t audio = a.format.samples * a.format.channels * (a.format.resolution / 8);
    // Header, audio and trailer must cover the file without a gap or overlap. This also bounds the
    // comparison below, which reads `audio` bytes from headerSize on.
    ASSERT_EQ(a.format.headerSize + audio + a.format.trailerSize, int64_t(file.size()));
    // The audio bytes must be exactly what the tools read from the file.
    ASSERT_TRUE(RunTool(Expand(c.toRaw, dirPath)));
    const std::vector<uint8_t> want = ReadFileBytes(dirPath + "/audio.raw");
    // Must hold before std::equal, which takes its length from `want` alone and would otherwise
    // run past the file's end.
    ASSERT_EQ(int64_t(want.size()), audio);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), file.begin() + a.format.headerSize));
    ++ran;
  }
  // Without this, a run in which each row was passed over would count as a success.
  EXPECT_GT(ran, 0);
}

}  // namespace
