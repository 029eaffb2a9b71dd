// The end-to-end tests make their input files with tests/e2e/pcm_gen.py; this
// holds its files to the container analysis and, where sox reads the format,
// to sox's idea of the audio bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/pcm_container.h"
#include "pcm_builder.h"

namespace {

// Folder of pcm_gen.py, found from this file's path (.../tests/io/pcm_gen_test.cpp).
std::string GeneratorDir() {
  std::string here = __FILE__;
  here = here.substr(0, here.rfind('/'));
  here = here.substr(0, here.rfind('/'));
  return here + "/e2e";
}

bool Quiet(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

struct Generated {
  int64_t header = -1, frames = -1, trailer = -1;
};

// Runs the generator with each line of `argLines` (one python process for
// all); returns the sizes from its --info lines, one per file.
std::vector<Generated> Generate(const std::vector<std::string>& argLines, const TempDir& dir) {
  const std::string script = "import shlex, sys\nsys.path.insert(0, '" + GeneratorDir() +
                             "')\nimport pcm_gen\nfor line in open(sys.argv[1]):\n"
                             "    pcm_gen.main(shlex.split(line) + ['--info'])\n";
  const std::string scriptPath = dir.File("gen.py"), argsPath = dir.File("args.txt");
  std::string args;
  for (const std::string& l : argLines) args += l + "\n";
  std::vector<Generated> out;
  if (!WriteFileBytes(scriptPath, std::vector<uint8_t>(script.begin(), script.end())) ||
      !WriteFileBytes(argsPath, std::vector<uint8_t>(args.begin(), args.end())))
    return out;
  FILE* p = popen(("python3 " + scriptPath + " " + argsPath).c_str(), "r");
  if (!p) return out;
  char container[16];
  long long h, n, t;
  while (std::fscanf(p, " container %15s frames %lld header %lld trailer %lld", container, &n, &h, &t) == 4)
    out.push_back({h, n, t});
  if (pclose(p) != 0) out.clear();
  return out;
}

TEST(PcmGenerator, FilesMatchTheAnalysis) {
  if (!Quiet("command -v python3")) GTEST_SKIP() << "python3 is not installed";
  const bool sox = Quiet("command -v sox");
  TempDir dir;
  struct Kind {
    const char* container;
    const char* ext;
    int fileType;
    const char* soxType;  // sox raw type prefix for the byte comparison, or null
  } kinds[] = {{"wav", "wav", kFileWave, "-L"},
               {"wavex", "wav", kFileWave, "-L"},
               {"aiff", "aiff", kFileAiff, "-B"},
               {"w64", "w64", kFileWave64, "-L"},
               {"rf64", "rf64", kFileRf64, nullptr}};
  const char* bitsList[] = {"8", "16", "20", "24", "32", "32f"};
  struct Case {
    const Kind* kind;
    std::string bits;
    int channels;
    std::string path;
  };
  std::vector<Case> cases;
  std::vector<std::string> lines;
  for (const Kind& k : kinds)
    for (const char* bits : bitsList)
      for (int channels : {1, 3}) {
        if (std::string(bits) == "32f" && k.fileType == kFileAiff) continue;
        const std::string path = dir.File("g" + std::to_string(cases.size()) + "." + k.ext);
        cases.push_back({&k, bits, channels, path});
        lines.push_back(path + " --container " + k.container + " --frames 301 --rate 22050 --bits " + bits +
                        " --channels " + std::to_string(channels) + " --signal music --list 13 --trailer 5");
      }
  const std::vector<Generated> made = Generate(lines, dir);
  ASSERT_EQ(made.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Kind& k = *cases[i].kind;
    const int channels = cases[i].channels;
    const bool floating = cases[i].bits == "32f";
    const std::string& path = cases[i].path;
    SCOPED_TRACE(testing::Message() << k.container << " " << cases[i].bits << " bits " << channels << " channels");
    const int64_t header = made[i].header, trailer = made[i].trailer;
    const std::vector<uint8_t> file = ReadFileBytes(path);
    const Analysis a = Analyse(file);
    ASSERT_EQ(a.result, 0);
    const int depth = floating ? 32 : std::stoi(cases[i].bits);
    EXPECT_EQ(made[i].frames, 301);
    EXPECT_EQ(a.format.fileType, k.fileType);
    EXPECT_EQ(a.format.headerSize, header);
    EXPECT_EQ(a.format.trailerSize, trailer);
    EXPECT_EQ(a.format.samples, 301);
    EXPECT_EQ(a.format.channels, uint32_t(channels));
    EXPECT_EQ(a.format.sampleRate, 22050);
    EXPECT_EQ(a.format.floating, floating ? 1 : 0);
    EXPECT_EQ(a.format.resolution, (depth + 7) / 8 * 8);
    EXPECT_EQ(a.format.intResolution, floating ? 24 : depth);
    EXPECT_EQ(a.lsbCheck, depth == 20);
    if (!sox || !k.soxType || floating) continue;
    // Byte for byte what sox reads as the audio. sox refuses 20 bits in 3
    // bytes in WAVE files; libsndfile reads them.
    const int w = (depth + 7) / 8;
    std::string cmd = "sox " + path + " " +
                      (w == 1 ? (k.fileType == kFileAiff ? "-t s8" : "-t u8")
                              : std::string("-t s") + std::to_string(w * 8) + " " + k.soxType);
    if (depth == 20 && k.fileType == kFileWave) {
      if (!Quiet("command -v sndfile-convert")) continue;
      cmd = "sndfile-convert -pcm24 -endian=little " + path;
    }
    ASSERT_TRUE(Quiet(cmd + " " + dir.File("a.raw")));
    const std::vector<uint8_t> want = ReadFileBytes(dir.File("a.raw"));
    // (sox and libsndfile read a Wave64 data chunk up to the end of the
    // file, trailer chunk included: only the frames announced count.)
    const int64_t audio = 301 * channels * w;
    ASSERT_GE(int64_t(want.size()), audio);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + audio, file.begin() + header));
  }
}

TEST(PcmGenerator, RawFiles) {
  if (!Quiet("command -v python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  const std::string path = dir.File("g.raw");
  const std::vector<Generated> made =
      Generate({path + " --frames 100 --bits 24 --channels 2 --msb --raw-header 10 --raw-trailer 3"}, dir);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].header, 10);
  EXPECT_EQ(made[0].trailer, 3);
  RawFormat raw;
  raw.wordLength = 24;
  raw.msbFirst = 1;
  raw.headerSize = 10;
  raw.trailerSize = 3;
  const Analysis a = Analyse(ReadFileBytes(path), true, raw);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.format.samples, 100);
}

}  // namespace
