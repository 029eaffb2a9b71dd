/*
 * Checks the AudioFile functions against real files in a temporary directory. Apart from the
 * failure cases, a test opens a handle, moves it through reads, writes and seeks, and closes it,
 * so the handle's position and end flag carry over from call to call. Return values are statuses
 * (0, -1, -3) or counts, in items for ReadItems and WriteItems and in bytes for ReadAudioBytes and
 * WriteAudioBytes.
 */
#include "io/audio_file.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

TEST(AudioFile, OpenStatuses) {
  TempDir dir;
  // A marker that is never dereferenced: a failed open must leave the caller's handle variable as
  // it was.
  AudioFile* f = reinterpret_cast<AudioFile*>(0x1);
  EXPECT_EQ(OpenAudioFileForReading(nullptr, &f), -1);
  EXPECT_EQ(OpenAudioFileForReading("", &f), -1);
  EXPECT_EQ(OpenAudioFileForReading("x", nullptr), -1);
  EXPECT_EQ(OpenAudioFileForReading(dir.File("missing").c_str(), &f), -3);
  EXPECT_EQ(OpenAudioFileForWriting(dir.File("no/dir").c_str(), &f), -3);
  EXPECT_EQ(OpenAudioFileForReading(dir.Path().c_str(), &f), -3);  // a directory
  EXPECT_EQ(OpenAudioFileForWriting(dir.Path().c_str(), &f), -3);
  EXPECT_EQ(f, reinterpret_cast<AudioFile*>(0x1));  // untouched on failure
  EXPECT_EQ(CloseAudioFile(nullptr), -1);
}

TEST(AudioFile, ItemCountsAndDirection) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  ASSERT_TRUE(WriteFileBytes(path, Pattern(100)));
  AudioFile* f = nullptr;
  ASSERT_EQ(OpenAudioFileForReading(path.c_str(), &f), 0);
  uint8_t buf[64];
  // 6 bytes before the end, 10 items of 4: one whole item.
  ASSERT_EQ(SeekAudioFile(f, -6, kSeekEnd), 0);
  EXPECT_FALSE(AudioFileEof(f));
  EXPECT_EQ(ReadItems(buf, 4, 10, f), 1u);
  // The flag comes from the read that ran into the end with 2 bytes to spare; the rewind below has
  // to clear it along with the position.
  EXPECT_TRUE(AudioFileEof(f));
  RewindAudioFile(f);
  EXPECT_FALSE(AudioFileEof(f));
  EXPECT_EQ(TellAudioFile(f), 0);
  EXPECT_EQ(ReadItems(buf, 0, 10, f), 0u);
  EXPECT_EQ(ReadItems(buf, 4, 0, f), 0u);
  EXPECT_EQ(WriteItems(buf, 1, 4, f), 0u);  // reading handle
  EXPECT_EQ(AudioFileSize(f), 100);
  EXPECT_EQ(CloseAudioFile(f), 0);

  AudioFile* w = nullptr;
  ASSERT_EQ(OpenAudioFileForWriting(dir.File("w.bin").c_str(), &w), 0);
  EXPECT_EQ(ReadItems(buf, 1, 4, w), 0u);  // writing handle
  // The result counts items, 2 of 3 bytes each, while the position checked next counts bytes.
  EXPECT_EQ(WriteItems("abcdef", 3, 2, w), 2u);
  EXPECT_EQ(TellAudioFile(w), 6);
  EXPECT_EQ(CloseAudioFile(w), 0);

  // Null handles: nothing happens, counts are 0.
  EXPECT_EQ(ReadItems(buf, 1, 4, nullptr), 0u);
  EXPECT_EQ(WriteItems(buf, 1, 4, nullptr), 0u);
  EXPECT_EQ(WriteU32BE(1, nullptr), 0u);
  EXPECT_EQ(SeekAudioFile(nullptr, 0, 0), -1);
  EXPECT_EQ(TellAudioFile(nullptr), -1);
  RewindAudioFile(nullptr);
  EXPECT_EQ(AudioFileSize(nullptr), -1);
}

TEST(AudioFile, WriterIsNotCutAtClose) {
  TempDir dir;
  const std::string path = dir.File("w.bin");
  AudioFile* w = nullptr;
  ASSERT_EQ(OpenAudioFileForWriting(path.c_str(), &w), 0);
  EXPECT_EQ(WriteU32BE(0x414C5300u, w), 1u);
  EXPECT_EQ(WriteU16BE(0x1234, w), 1u);
  // The header writer seeks back to fill in a field; the end must survive.
  ASSERT_EQ(SeekAudioFile(w, 0, kSeekStart), 0);
  EXPECT_EQ(WriteU16BE(0xABCD, w), 1u);
  // The position is 2 at this close, yet all 6 bytes must stay; a cut here would leave just AB CD.
  EXPECT_EQ(CloseAudioFile(w), 0);
  EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>({0xAB, 0xCD, 'S', 0, 0x12, 0x34}));
}

TEST(AudioFile, IntegerReaders) {
  TempDir dir;
  const std::string path = dir.File("i.bin");
  ASSERT_TRUE(WriteFileBytes(path, {0x41, 0x4C, 0x53, 0x00, 1, 2, 3, 4, 5, 6, 7, 0x88, 0xEE}));
  AudioFile* f = nullptr;
  ASSERT_EQ(OpenAudioFileForReading(path.c_str(), &f), 0);
  EXPECT_EQ(ReadU32BE(f), 0x414C5300u);
  RewindAudioFile(f);
  EXPECT_EQ(ReadU32LE(f), 0x00534C41u);
  RewindAudioFile(f);
  EXPECT_EQ(ReadU16BE(f), 0x414Cu);
  EXPECT_EQ(ReadU16LE(f), 0x0053u);
  EXPECT_EQ(ReadU64LE(f), 0x8807060504030201ull);
  // 2 + 2 + 8 = 12 of the 13 bytes are used without a short read, so the flag is still clear.
  EXPECT_FALSE(AudioFileEof(f));
  // One byte left: the missing ones count as zero, and the short read shows.
  EXPECT_EQ(ReadU32BE(f), 0xEE000000u);
  EXPECT_TRUE(AudioFileEof(f));
  EXPECT_EQ(ReadU16LE(f), 0u);
  ASSERT_EQ(SeekAudioFile(f, -2, kSeekEnd), 0);
  // From offset 11 the bytes 88 EE fill the two low places, and the six missing high bytes count
  // as zero.
  EXPECT_EQ(ReadU64LE(f), 0xEE88ull);
  EXPECT_EQ(CloseAudioFile(f), 0);
}

TEST(AudioFile, ByteFunctionsMoveEverything) {
  TempDir dir;
  const std::string path = dir.File("b.bin");
  const std::vector<uint8_t> data = Pattern(12345, 3);
  AudioFile* w = nullptr;
  ASSERT_EQ(OpenAudioFileForWriting(path.c_str(), &w), 0);
  EXPECT_EQ(WriteAudioBytes(data.data(), int64_t(data.size()), w), int64_t(data.size()));
  EXPECT_EQ(WriteAudioBytes(data.data(), 0, w), 0);
  EXPECT_EQ(CloseAudioFile(w), 0);
  AudioFile* f = nullptr;
  ASSERT_EQ(OpenAudioFileForReading(path.c_str(), &f), 0);
  std::vector<uint8_t> back(20000);
  // Asking for more than the file holds is not an error: the result is the number of bytes
  // delivered, and the buffer is cut to it before the comparison.
  EXPECT_EQ(ReadAudioBytes(back.data(), 20000, f), 12345);
  back.resize(12345);
  EXPECT_EQ(back, data);
  EXPECT_EQ(CloseAudioFile(f), 0);
}

}  // namespace
