#include "io/input_window.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

class InputWindowTest : public testing::Test {
 protected:
  void Open(const std::vector<uint8_t>& bytes) {
    data_ = bytes;
    ASSERT_TRUE(WriteFileBytes(dir_.File("w.bin"), bytes));
    ASSERT_EQ(OpenAudioFileForReading(dir_.File("w.bin").c_str(), &f_), 0);
  }
  void TearDown() override {
    if (f_) CloseAudioFile(f_);
  }
  static bool PaddedWithZeros(const InputWindow& w, size_t readable) {
    for (size_t i = 0; i < InputWindow::kPadding; ++i)
      if (w.Data()[readable + i] != 0) return false;
    return true;
  }
  TempDir dir_;
  std::vector<uint8_t> data_;
  AudioFile* f_ = nullptr;
};

TEST_F(InputWindowTest, WalksTheFileAcrossRefills) {
  // 2.5 refills long; uneven steps cross every refill boundary.
  const size_t size = InputWindow::kRefill * 5 / 2;
  Open(Pattern(size, 9));
  ASSERT_EQ(SeekAudioFile(f_, 100, kSeekStart), 0);
  InputWindow w;
  w.Attach(f_);
  EXPECT_EQ(w.Tell(), 100);
  size_t pos = 100;
  size_t step = 1;
  while (pos < size) {
    const size_t want = step % 5000 + 1;
    const size_t got = w.Ensure(want);
    ASSERT_EQ(got, std::min(want, size - pos));
    ASSERT_EQ(0, memcmp(w.Data(), &data_[pos], got)) << pos;
    ASSERT_GE(w.Available(), got);
    ASSERT_TRUE(PaddedWithZeros(w, w.Available()));
    ASSERT_EQ(w.Tell(), int64_t(pos));
    const size_t eat = std::min(got, step * 7919 % 6007 + 1);
    w.Consume(eat);
    pos += eat;
    ++step;
  }
  EXPECT_TRUE(w.AtEnd());
  EXPECT_EQ(w.Ensure(10), 0u);
  EXPECT_TRUE(PaddedWithZeros(w, 0));
  EXPECT_EQ(w.Tell(), int64_t(size));
}

TEST_F(InputWindowTest, GrowsForLargeRequestsAndStopsAtTheEnd) {
  const size_t size = InputWindow::kRefill * 3 + 5;
  Open(Pattern(size, 4));
  InputWindow w;
  w.Attach(f_);
  ASSERT_EQ(w.Ensure(10), 10u);
  w.Consume(3);
  // More than one refill at once: the buffer grows, keeping the unread tail.
  const size_t big = InputWindow::kRefill * 2;
  ASSERT_EQ(w.Ensure(big), big);
  EXPECT_EQ(0, memcmp(w.Data(), &data_[3], big));
  // A request far beyond the file (a damaged size) yields what is there,
  // without reserving the requested amount.
  EXPECT_EQ(w.Ensure(size_t(1) << 40), size - 3);
  EXPECT_TRUE(PaddedWithZeros(w, size - 3));
  w.Consume(size - 3);
  EXPECT_TRUE(w.AtEnd());
}

TEST_F(InputWindowTest, AnEndStopsRequestsAsTheFileEndWould) {
  Open(Pattern(5000, 6));
  InputWindow w;
  w.Attach(f_);
  w.SetEnd(1200);
  ASSERT_EQ(w.Ensure(1000), 1000u);
  w.Consume(1000);
  // Only the 200 bytes before the end count, and no more are read.
  EXPECT_EQ(w.Ensure(500), 200u);
  EXPECT_EQ(w.Available(), 200u);
  EXPECT_EQ(0, memcmp(w.Data(), &data_[1000], 200));
  w.Consume(200);
  EXPECT_TRUE(w.AtEnd());
  EXPECT_EQ(w.Tell(), 1200);
  // An end behind the position yields nothing; moving it on or clearing it
  // makes the rest of the file readable again.
  w.SetEnd(1100);
  EXPECT_EQ(w.Ensure(1), 0u);
  w.SetEnd(3000);
  EXPECT_EQ(w.Ensure(5000), 1800u);
  w.ClearEnd();
  EXPECT_EQ(w.Ensure(5000), 3800u);
  EXPECT_EQ(0, memcmp(w.Data(), &data_[1200], 3800));
}

// A window that starts at the end of the file, or behind it, has nothing to
// read and never had a buffer: it yields zero bytes and zero padding.
TEST_F(InputWindowTest, AFreshWindowAtTheEndYieldsNothing) {
  Open(Pattern(300, 3));
  for (int64_t at : {300, 400}) {
    ASSERT_EQ(SeekAudioFile(f_, at, kSeekStart), 0);
    InputWindow w;
    w.Attach(f_);
    EXPECT_EQ(w.Ensure(64), 0u) << at;
    EXPECT_TRUE(w.AtEnd()) << at;
    EXPECT_TRUE(PaddedWithZeros(w, 0)) << at;
    w.SetEnd(at + 50);
    EXPECT_EQ(w.Ensure(8), 0u) << at;
  }
}

TEST_F(InputWindowTest, AttachDropsBufferedBytes) {
  Open(Pattern(1000, 2));
  InputWindow w;
  w.Attach(f_);
  ASSERT_EQ(w.Ensure(100), 100u);  // reads ahead to the end of the file
  ASSERT_EQ(SeekAudioFile(f_, 900, kSeekStart), 0);
  w.Attach(f_);
  EXPECT_EQ(w.Tell(), 900);
  ASSERT_EQ(w.Ensure(200), 100u);
  EXPECT_EQ(w.Data()[0], data_[900]);
  // Empty file and no file.
  InputWindow none;
  none.Attach(nullptr);
  EXPECT_TRUE(none.AtEnd());
  EXPECT_TRUE(PaddedWithZeros(none, 0));
}

}  // namespace
