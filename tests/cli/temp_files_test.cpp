/*
 * Checks the creation and removal of temporary files, singly and all at once, and the test for
 * whether two paths lead to the same file. Both tests work in a fresh folder of their own under
 * /tmp.
 */
#include "cli/temp_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "cli/same_file.h"

namespace {

bool Exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

TEST(TempFiles, CreatedInTmpdirAndRemoved) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char dir[] = "/tmp/orvane20-testdir-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Must be set before the first CreateTempFile, which is expected to place its files there.
  setenv("TMPDIR", dir, 1);
  std::string a, b;
  ASSERT_TRUE(CreateTempFile(a));
  ASSERT_TRUE(CreateTempFile(b));
  EXPECT_NE(a, b);
  EXPECT_EQ(a.compare(0, std::string(dir).size(), dir), 0);
  EXPECT_TRUE(Exists(a));
  RemoveTempFile(a);
  EXPECT_FALSE(Exists(a));
  EXPECT_TRUE(Exists(b));
  RemoveAllTempFiles();
  EXPECT_FALSE(Exists(b));
  unsetenv("TMPDIR");
  EXPECT_EQ(rmdir(dir), 0);  // nothing left inside
}

TEST(SameFile, NamesAndLinks) {
  char dir[] = "/tmp/orvane20-same-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  const std::string a = d + "/a.wav", hard = d + "/h.als", sym = d + "/s.als", other = d + "/o.als";
  std::FILE* f = std::fopen(a.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  f = std::fopen(other.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_EQ(link(a.c_str(), hard.c_str()), 0);
  ASSERT_EQ(symlink(a.c_str(), sym.c_str()), 0);
  // Hard links, symbolic links and other spellings of a path all count as the same file; a missing
  // file matches nothing.
  EXPECT_TRUE(IsSameFile(a, a));
  EXPECT_TRUE(IsSameFile(a, hard));
  EXPECT_TRUE(IsSameFile(a, sym));
  EXPECT_TRUE(IsSameFile(a, d + "/./a.wav"));
  EXPECT_FALSE(IsSameFile(a, other));
  EXPECT_FALSE(IsSameFile(a, d + "/missing.als"));
  for (const std::string& p : {a, hard, sym, other}) unlink(p.c_str());
  rmdir(dir);
}

}  // namespace
