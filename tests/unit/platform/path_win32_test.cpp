// Lexical path rules on Windows: "\" and "/" are both separators, results use "\",
// drive letters and \\server\share volumes stay in front.
#include <gtest/gtest.h>

#include "platform/env.h"
#include "support/harness.h"

namespace {

TEST(WindowsPaths, JoinAndClean) {
  struct Case {
    const char* in;
    const char* clean;
  };
  // Trace "C:x\..\..\y": with no separator after the drive the path has no root, so the first ".."
  // cancels "x" and the second stays, giving "C:..\y". With a root, as in "C:\..\x", the spare
  // ".." is dropped. A bare "C:" means the drive's current folder, hence "C:.".
  const Case cases[] = {
      {"C:/Users/u/proj/", "C:\\Users\\u\\proj"},
      {"C:\\a\\\\b\\.\\c\\..\\d", "C:\\a\\b\\d"},
      {"C:\\..\\x", "C:\\x"},  // nothing above a root
      {"C:x\\..\\..\\y", "C:..\\y"},
      {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
      {"//server/share", "\\\\server\\share"},
      {"a/b\\c", "a\\b\\c"},
      {"", "."},
      {"C:", "C:."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(platform::CleanPath(c.in), c.clean);
  }
  EXPECT_EQ(platform::JoinPath({"C:\\Users\\u", ".tandrel", "worktrees", "proj", "fix-login"}),
            "C:\\Users\\u\\.tandrel\\worktrees\\proj\\fix-login");
  EXPECT_EQ(testing_support::PathSeparator(), '\\');
}

TEST(WindowsPaths, ElementsAndRoots) {
  EXPECT_EQ(platform::BaseName("C:/Users/u/proj/"), "proj");
  EXPECT_EQ(platform::BaseName("C:\\Users\\u\\proj"), "proj");
  EXPECT_EQ(platform::BaseName("C:\\"), "\\");
  // git's own forward-slash paths, as Git for Windows prints them.
  EXPECT_EQ(platform::DirName("C:/Users/u/proj/.git"), "C:\\Users\\u\\proj");
  // The share is the volume, so the parent of a folder directly in it is the share's root, written
  // with its closing backslash.
  EXPECT_EQ(platform::DirName("\\\\server\\share\\repo.git"), "\\\\server\\share\\");
  EXPECT_EQ(platform::DirName("..\\.git"), "..");
  EXPECT_EQ(platform::DirName(".git"), ".");

  for (const char* abs : {"C:\\x", "c:/x", "\\\\server\\share\\x"}) {
    SCOPED_TRACE(abs);
    EXPECT_TRUE(platform::IsAbsPath(abs));
  }
  // "C:x" depends on the drive's current folder and "\x" on the current drive, so neither is
  // absolute.
  for (const char* rel : {"x", "C:x", "\\x", "/x", ".\\x", ""}) {
    SCOPED_TRACE(rel);
    EXPECT_FALSE(platform::IsAbsPath(rel));
  }
}

TEST(WindowsPaths, SameFolderWhateverTheSeparatorOrCase) {
  EXPECT_TRUE(platform::SamePath("C:/Users/u/.tandrel/worktrees/proj/a", "c:\\Users\\U\\.tandrel\\worktrees\\proj\\a"));
  // One path is a plain prefix of the other, so the comparison must cover the whole last name.
  EXPECT_FALSE(platform::SamePath("C:/Users/u/proj", "C:/Users/u/proj2"));
  EXPECT_FALSE(platform::SamePath("C:/a", "C:/b"));
}

}  // namespace
