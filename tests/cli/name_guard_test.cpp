/*
 * Checks that existing files are classified by their contents rather than their names, and that
 * the guard on an output name depends on the direction of the run. With false as second argument
 * only PCM contents are protected, with true only ALS and MP4 contents. A table of small files
 * goes through both functions, then paths that hold no ordinary file.
 */
#include "cli/name_guard.h"

#include <gtest/gtest.h>

#include "io/pcm_builder.h"
#include "io/temp_dir.h"

namespace {

// The length is explicit because the samples contain zero bytes, at which a C string would end.
std::vector<uint8_t> Text(const char* text, size_t n) { return std::vector<uint8_t>(text, text + n); }

TEST(NameGuard, ProtectsWhatTheRunWouldReadRatherThanWrite) {
  TempDir dir;
  // The MP4 literal is split after \x18, since the hex escape would otherwise take in the f of
  // ftyp.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    GuardedKind kind;
  } files[] = {
      {"a.wav", SimpleWave(2, 16, std::vector<uint8_t>(400, 7)), GuardedKind::kPcm},
      {"a.aif", Aiff(1, 100, 16, 8000, std::vector<uint8_t>(200, 3)), GuardedKind::kPcm},
      {"a.als", Text("ALS\0\0\0\xac\x44", 8), GuardedKind::kAls},
      {"a.mp4", Text("\0\0\0\x18" "ftypmp42\0\0\0\0", 16), GuardedKind::kMp4},
      // Names mean nothing, contents do.
      {"notes.wav", Text("just some text\n", 15), GuardedKind::kNone},
      {"empty.als", {}, GuardedKind::kNone},
      {"riff-only.wav", Text("RIFF\0\0\0\0WAVE", 12), GuardedKind::kNone},
  };
  for (const auto& f : files) {
    ASSERT_TRUE(WriteFileBytes(dir.File(f.name), f.bytes));
    EXPECT_EQ(ClassifyExistingFile(dir.File(f.name)), f.kind) << f.name;
    const bool pcm = f.kind == GuardedKind::kPcm;
    const bool coded = f.kind == GuardedKind::kAls || f.kind == GuardedKind::kMp4;
    EXPECT_EQ(GuardedOutput(dir.File(f.name), false), pcm ? f.kind : GuardedKind::kNone) << f.name;
    EXPECT_EQ(GuardedOutput(dir.File(f.name), true), coded ? f.kind : GuardedKind::kNone) << f.name;
  }
  EXPECT_EQ(ClassifyExistingFile(dir.File("missing.wav")), GuardedKind::kNone);
  // A folder and a device count as nothing to protect, like a missing file.
  EXPECT_EQ(ClassifyExistingFile(dir.Path()), GuardedKind::kNone);
  EXPECT_EQ(ClassifyExistingFile("/dev/null"), GuardedKind::kNone);
  EXPECT_STREQ(GuardedKindName(GuardedKind::kPcm), "PCM");
  EXPECT_STREQ(GuardedKindName(GuardedKind::kAls), "ALS");
  EXPECT_STREQ(GuardedKindName(GuardedKind::kMp4), "MP4");
}

}  // namespace
