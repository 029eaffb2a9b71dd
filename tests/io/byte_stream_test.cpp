/*
 * Exercises the input and output file streams on real files: positions, error codes, and what
 * closing does to the file's length. An input stream opened at a start offset reports positions
 * relative to that base, while seeks from the end and length() refer to the whole file. An output
 * stream cuts the file at its current position on close unless kOpenNoCut is set, so the last seek
 * or write before the close decides the length. The last error stays until another failure
 * replaces it.
 */
#include "io/byte_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

// Asks the file system rather than a stream, so the stream must be closed first or bytes still in
// its buffer may be missing. The result is -1 if the path cannot be examined.
int64_t FileLength(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

TEST(InputFileStream, StartOffsetActsAsFileStart) {
  TempDir dir;
  const std::string path = dir.File("in.bin");
  const std::vector<uint8_t> bytes = Pattern(3000);
  ASSERT_TRUE(WriteFileBytes(path, bytes));

  InputFileStream s;
  ASSERT_TRUE(s.open(path.c_str(), 1000));
  EXPECT_EQ(s.tell(), 0);
  uint8_t b[10];
  ASSERT_EQ(s.read(b, 10), 10u);
  EXPECT_EQ(0, memcmp(b, &bytes[1000], 10));
  EXPECT_EQ(s.tell(), 10);
  // Origin 0 is relative to the base.
  ASSERT_TRUE(s.seek(0, kSeekStart));
  ASSERT_EQ(s.read(b, 1), 1u);
  EXPECT_EQ(b[0], bytes[1000]);
  // Origin 2 works on the absolute end, ignoring the base.
  ASSERT_TRUE(s.seek(-8, kSeekEnd));
  // Absolute 2992 less the base of 1000 gives 1992.
  EXPECT_EQ(s.tell(), 3000 - 8 - 1000);
  ASSERT_EQ(s.read(b, 10), 8u);
  EXPECT_EQ(0, memcmp(b, &bytes[2992], 8));
  // Origin 1 from the current (absolute) position.
  ASSERT_TRUE(s.seek(-100, kSeekCurrent));
  // The short read stopped at 3000, so 100 back is absolute 2900, which is 1900 from the base.
  EXPECT_EQ(s.tell(), 3000 - 100 - 1000);
  EXPECT_EQ(s.lastError(), 0);
  EXPECT_TRUE(s.close());
  EXPECT_EQ(s.base(), 0);
  EXPECT_TRUE(s.close());  // closing twice is fine
}

TEST(InputFileStream, ErrorCodes) {
  TempDir dir;
  const std::string path = dir.File("in.bin");
  ASSERT_TRUE(WriteFileBytes(path, Pattern(100)));

  InputFileStream s;
  uint8_t b[4];
  EXPECT_EQ(s.read(b, 4), 0u);
  EXPECT_EQ(s.lastError(), kStreamNotOpen);
  EXPECT_EQ(s.tell(), -1);
  EXPECT_FALSE(s.seek(0, kSeekStart));

  EXPECT_FALSE(s.open(dir.File("missing").c_str(), 0));
  EXPECT_EQ(s.lastError(), kStreamOpenFailed);
  EXPECT_FALSE(s.isOpen());
  // The file exists, so it is the negative start offset that fails; the stream must end up closed
  // with base 0, ready for the next open.
  EXPECT_FALSE(s.open(path.c_str(), -5));
  EXPECT_EQ(s.lastError(), kStreamSeekFailed);
  EXPECT_FALSE(s.isOpen());
  EXPECT_EQ(s.base(), 0);

  ASSERT_TRUE(s.open(path.c_str(), 0));
  EXPECT_EQ(s.lastError(), kStreamSeekFailed);  // successes never clear it
  EXPECT_FALSE(s.open(path.c_str(), 0));
  EXPECT_EQ(s.lastError(), kStreamAlreadyOpen);
  EXPECT_EQ(s.write(b, 4), 0u);
  EXPECT_EQ(s.lastError(), kStreamWriteOnInput);
  EXPECT_FALSE(s.seek(-1, kSeekStart));
  EXPECT_EQ(s.lastError(), kStreamSeekFailed);
  EXPECT_FALSE(s.seek(0, 7));
  EXPECT_FALSE(s.seek(INT64_MAX, kSeekEnd));     // target overflows
  EXPECT_EQ(ReadFileBytes(path), Pattern(100));  // write on input left the file alone
}

TEST(OutputFileStream, CutAtCloseUnlessNoCut) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  const std::vector<uint8_t> data = Pattern(100, 7);
  // The same write with and without the flag: 100 bytes over the front of a 10000-byte file leave
  // 100 bytes after a cut, or 10000 with the front replaced.
  for (uint32_t flags : {uint32_t(kOpenUpdate), uint32_t(kOpenUpdate | kOpenNoCut)}) {
    ASSERT_TRUE(WriteFileBytes(path, Pattern(10000)));
    OutputFileStream s;
    ASSERT_TRUE(s.open(path.c_str(), 0, flags));
    ASSERT_EQ(s.write(data.data(), data.size()), 100u);
    EXPECT_TRUE(s.close());
    std::vector<uint8_t> got = ReadFileBytes(path);
    if (flags & kOpenNoCut) {
      ASSERT_EQ(got.size(), 10000u);
      std::vector<uint8_t> want = Pattern(10000);
      std::copy(data.begin(), data.end(), want.begin());
      EXPECT_EQ(got, want);
    } else {
      EXPECT_EQ(got, data);
    }
  }
}

TEST(OutputFileStream, CreateSeekBackAndRewrite) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  ASSERT_TRUE(WriteFileBytes(path, Pattern(500)));
  OutputFileStream s;
  ASSERT_TRUE(s.open(path.c_str(), 0, 0));  // no update flag: truncates
  EXPECT_EQ(s.length(), 0);
  ASSERT_EQ(s.write("abcdefgh", 8), 8u);
  EXPECT_EQ(s.length(), 8);  // includes buffered bytes
  ASSERT_TRUE(s.seek(-6, kSeekEnd));
  // The seek landed at 8 - 6 = 2, so X and Y replace c and d and the position becomes 4.
  ASSERT_EQ(s.write("XY", 2), 2u);
  EXPECT_EQ(s.tell(), 4);
  uint8_t b[2];
  EXPECT_EQ(s.read(b, 2), 0u);
  EXPECT_EQ(s.lastError(), kStreamReadOnOutput);
  // Closing cuts at the current position (4), the bytes behind disappear.
  EXPECT_TRUE(s.close());
  EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>({'a', 'b', 'X', 'Y'}));

  OutputFileStream bad;
  // The parent directory is missing, so falling back to creating the file cannot succeed either.
  EXPECT_FALSE(bad.open(dir.File("no/such/dir").c_str(), 0, kOpenUpdate));
  EXPECT_EQ(bad.lastError(), kStreamOpenFailed);
  // Update on a missing file falls back to creating it.
  OutputFileStream created;
  ASSERT_TRUE(created.open(dir.File("new.bin").c_str(), 0, kOpenUpdate));
  EXPECT_TRUE(created.close());
  EXPECT_EQ(FileLength(dir.File("new.bin")), 0);
}

TEST(ByteStream, PositionsBeyondFourGiB) {
  TempDir dir;
  const std::string path = dir.File("sparse.bin");
  const int64_t big = (int64_t(5) << 30) + 123;  // 5 GiB + 123, sparse
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Extending with ftruncate sets the length without writing contents; the gap reads as zeros,
    // which the read at the end of the test relies on.
    ASSERT_EQ(ftruncate(fileno(f), big), 0);
    std::fclose(f);
  }
  // Chosen past 32 bits: an offset cut to 32 bits would become 17 and hit the front of the file.
  const int64_t at = (int64_t(4) << 30) + 17;
  {
    OutputFileStream s;
    ASSERT_TRUE(s.open(path.c_str(), 0, kOpenUpdate | kOpenNoCut));
    EXPECT_EQ(s.length(), big);
    ASSERT_TRUE(s.seek(at, kSeekStart));
    EXPECT_EQ(s.tell(), at);
    ASSERT_EQ(s.write("ALS", 3), 3u);
    ASSERT_TRUE(s.seek(-1, kSeekEnd));
    EXPECT_EQ(s.tell(), big - 1);
    // Replaces the last byte, so the length must still be big afterwards.
    ASSERT_EQ(s.write("Z", 1), 1u);
    EXPECT_TRUE(s.close());
  }
  EXPECT_EQ(FileLength(path), big);
  InputFileStream in;
  ASSERT_TRUE(in.open(path.c_str(), at - 1));
  EXPECT_EQ(in.tell(), 0);
  uint8_t b[4];
  ASSERT_EQ(in.read(b, 4), 4u);
  EXPECT_EQ(0, memcmp(b, "\0ALS", 4));
  ASSERT_TRUE(in.seek(-1, kSeekEnd));
  // This equals big - at, or 1 GiB + 106, because the base is at - 1.
  EXPECT_EQ(in.tell(), big - 1 - (at - 1));
  ASSERT_EQ(in.read(b, 4), 1u);
  EXPECT_EQ(b[0], 'Z');
  EXPECT_EQ(in.length(), big);
}

}  // namespace
