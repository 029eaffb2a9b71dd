/*
 * Encodes a small generated WAVE file, in some tests alters the stream or the input afterwards,
 * and checks the return code and the error text of the verification. The code is 0 for a match, 1
 * for a decoding mismatch, -1 when the stream cannot be opened and -2 when it is no ALS file. The
 * fixture supplies the paths through one shared context, so a test encodes first, tampers next and
 * verifies last.
 */
#include "cli/verify_flow.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/encode_run.h"

namespace {

// Least significant byte first, as WAVE fields require.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

// A 16-bit mono WAVE file of a slow ramp with some wobble.
std::vector<uint8_t> Wave(int frames) {
  std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes, plus 2 bytes
  // per frame.
  Put32(v, 36 + 2 * frames);
  for (char c : std::string("WAVEfmt ")) v.push_back(static_cast<uint8_t>(c));
  Put32(v, 16);
  // In order: format 1 (PCM), one channel, 8000 Hz, 8000 * 2 bytes per second, 2 bytes per frame,
  // 16 bits.
  Put16(v, 1);
  Put16(v, 1);
  Put32(v, 8000);
  Put32(v, 16000);
  Put16(v, 2);
  Put16(v, 16);
  for (char c : std::string("data")) v.push_back(static_cast<uint8_t>(c));
  Put32(v, 2 * frames);
  // At 5000 frames i * 7 reaches 34993, above 32767, so the last samples of the ramp read back as
  // negative.
  for (int i = 0; i < frames; ++i) Put16(v, static_cast<uint16_t>(i * 7 + (i % 13) * 50));
  return v;
}

// Returns void because ASSERT_NE needs that. A failed assertion leaves only this helper, and the
// caller carries on.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> v;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return v;
  int c;
  while ((c = std::fgetc(f)) != EOF) v.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return v;
}

// Each test gets its own folder with a fresh input, but no output until Encode runs. Verify
// replaces err_ on each call, so the text must be checked before the next one.
class VerifyFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/orvane20-verify-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    ctx_.input = ctx_.inputPath = dir_ + "/in.wav";
    ctx_.output = ctx_.outputPath = dir_ + "/out.als";
    WriteFile(ctx_.inputPath, Wave(5000));
  }
  // rmdir removes only an empty folder, so both files go first. An output that was never made or
  // is already deleted does no harm.
  void TearDown() override {
    unlink(ctx_.inputPath.c_str());
    unlink(ctx_.outputPath.c_str());
    rmdir(dir_.c_str());
  }
  // Encodes the input into the output with or without a CRC.
  void Encode(bool crc) {
    AlsEncoder enc;
    ASSERT_EQ(enc.OpenInput(ctx_.inputPath.c_str()), 0);
    AudioFormat format;
    ASSERT_EQ(enc.AnalyseInput(format), 0);
    enc.SetJointStereo(0);
    enc.SetCrc(crc ? 1 : 0);
    ASSERT_EQ(enc.OpenOutput(ctx_.outputPath.c_str(), false, false), 0);
    ASSERT_EQ(enc.EncodeFile(), 0);
    // The stream must be closed before Verify opens it by name, or buffered data could still be
    // missing from the file.
    ASSERT_EQ(enc.CloseFiles(), 0);
  }
  int Verify() {
    EncodeRun closed(1);  // its files are closed already
    testing::internal::CaptureStderr();
    const int k = VerifyEncoding(ctx_, closed);
    err_ = testing::internal::GetCapturedStderr();
    return k;
  }
  std::string dir_;
  RunContext ctx_;
  std::string err_;
};

TEST_F(VerifyFlow, GoodStreamPasses) {
  Encode(true);
  EXPECT_EQ(Verify(), 0);
  EXPECT_EQ(err_, "");
  Encode(false);
  EXPECT_EQ(Verify(), 0);
  EXPECT_EQ(err_, "");
}

TEST_F(VerifyFlow, AlteredCrcFails) {
  Encode(true);
  // Only one bit of the stored CRC at offset 74 changes. The audio data stays intact, so the
  // decoder gets to the end and the checksum comparison is what fails.
  std::vector<uint8_t> als = ReadFile(ctx_.outputPath);
  // The stored CRC follows the header and trailer sizes and the 44 header bytes.
  als[22 + 8 + 44] ^= 0x10;
  WriteFile(ctx_.outputPath, als);
  EXPECT_EQ(Verify(), 1);
  EXPECT_EQ(err_, "\nDECODING ERROR: CRC failed!\n");
}

TEST_F(VerifyFlow, WithoutCrcTheDecodedFileIsCompared) {
  Encode(false);
  std::vector<uint8_t> pcm = ReadFile(ctx_.inputPath);
  // Offset 1000 lies beyond the 44 header bytes, in the low byte of sample (1000 - 44) / 2 = 478.
  // Even a difference of one step in a single sample must be found.
  pcm[1000] ^= 0x01;  // the stream no longer matches its input
  WriteFile(ctx_.inputPath, pcm);
  EXPECT_EQ(Verify(), 1);
  EXPECT_EQ(err_, "\nDECODING ERROR: decoded file differs from the input!\n");
}

TEST_F(VerifyFlow, UnreadableStreams) {
  unlink(ctx_.outputPath.c_str());
  EXPECT_EQ(Verify(), -1);
  EXPECT_EQ(err_, "\nUnable to open file " + ctx_.outputPath + " for reading!\n");
  // A WAVE file under the ALS name can be opened but not recognised, which separates -2 from the
  // -1 above.
  WriteFile(ctx_.outputPath, Wave(10));
  EXPECT_EQ(Verify(), -2);
  EXPECT_EQ(err_, "\nERROR: " + ctx_.outputPath + " is not a valid ALS file!\n");
}

}  // namespace
