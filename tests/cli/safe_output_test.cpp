#include "cli/safe_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "cli/temp_files.h"
#include "io/temp_dir.h"

namespace {

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

const std::vector<uint8_t> kOld = {1, 2, 3};
const std::vector<uint8_t> kNew = {9, 8, 7, 6};

// A staged output is written beside its name and reaches it only by Commit;
// a discarded one leaves the name as it was, new or existing.
TEST(SafeOutput, StagesBesideTheNameAndCommitsOrDiscards) {
  for (const bool existed : {false, true}) {
    for (const bool commit : {false, true}) {
      TempDir dir;
      const std::string name = dir.File("out.wav");
      if (existed) {
        ASSERT_TRUE(WriteFileBytes(name, kOld));
        ASSERT_EQ(chmod(name.c_str(), 0640), 0);
      }
      SafeOutput out;
      const std::string path = out.Begin(name);
      ASSERT_TRUE(out.Staged());
      EXPECT_EQ(path.rfind(dir.Path() + "/orvane20-", 0), 0u) << path;
      ASSERT_TRUE(WriteFileBytes(path, kNew));
      EXPECT_EQ(ReadFileBytes(name), existed ? kOld : std::vector<uint8_t>()) << "the name is untouched meanwhile";
      if (commit) {
        ASSERT_TRUE(out.Commit());
        EXPECT_EQ(ReadFileBytes(name), kNew);
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(ModeOf(name), existed ? 0640u : (0666u & ~mask)) << existed;
      } else {
        out.Discard();
        EXPECT_EQ(ReadFileBytes(name), existed ? kOld : std::vector<uint8_t>());
      }
      EXPECT_EQ(Listing(dir.Path()), (existed || commit) ? std::vector<std::string>{"out.wav"}
                                                         : std::vector<std::string>{});
    }
  }
}

TEST(SafeOutput, ForgottenOutputIsRemoved) {
  TempDir dir;
  const std::string name = dir.File("out.als");
  std::string path;
  {
    SafeOutput out;
    path = out.Begin(name);
    ASSERT_TRUE(WriteFileBytes(path, kNew));
    // A second Begin drops the first temporary file.
    const std::string again = out.Begin(name);
    EXPECT_NE(again, path);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    path = again;
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_TRUE(Listing(dir.Path()).empty());
  // The run's cleanup (exit, signals) knows the staged file too.
  SafeOutput out;
  path = out.Begin(name);
  RemoveAllTempFiles();
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// Devices are written directly (and Commit has nothing to do).
TEST(SafeOutput, DevicesAreWrittenDirectly) {
  SafeOutput out;
  EXPECT_EQ(out.Begin("/dev/null"), "/dev/null");
  EXPECT_FALSE(out.Staged());
  EXPECT_TRUE(out.Commit());
}

// Where no file may be created or the existing file may not be written, the
// name itself is opened, so the open fails as it always did. (root may write
// anywhere, so there is nothing to see then.)
TEST(SafeOutput, UnwritableFolderOrFileIsWrittenDirectly) {
  if (geteuid() == 0) GTEST_SKIP() << "root bypasses permissions";
  TempDir dir;
  const std::string locked = dir.File("locked"), name = locked + "/out.wav";
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  SafeOutput out;
  EXPECT_EQ(out.Begin(name), name);
  EXPECT_FALSE(out.Staged());
  const std::string readOnly = dir.File("ro.wav");
  ASSERT_TRUE(WriteFileBytes(readOnly, kOld));
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  EXPECT_EQ(out.Begin(readOnly), readOnly);
  EXPECT_FALSE(out.Staged());
  chmod(locked.c_str(), 0755);
}

// A link to a file: the file is replaced and the link stays a link; a link
// to nothing is written through as the open would.
TEST(SafeOutput, SymbolicLinksAreFollowed) {
  TempDir dir;
  const std::string sub = dir.File("sub");
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  const std::string target = sub + "/real.wav", link = dir.File("link.wav");
  ASSERT_TRUE(WriteFileBytes(target, kOld));
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  SafeOutput out;
  const std::string path = out.Begin(link);
  ASSERT_TRUE(out.Staged());
  EXPECT_EQ(path.rfind(sub + "/orvane20-", 0), 0u) << path;
  ASSERT_TRUE(WriteFileBytes(path, kNew));
  ASSERT_TRUE(out.Commit());
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileBytes(target), kNew);

  const std::string dangling = dir.File("dangling.wav");
  ASSERT_EQ(symlink((sub + "/none.wav").c_str(), dangling.c_str()), 0);
  EXPECT_EQ(out.Begin(dangling), dangling);
  EXPECT_FALSE(out.Staged());
}

}  // namespace
