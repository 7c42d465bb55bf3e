// Lexical path rules on POSIX: "/" alone is a separator.
#include <gtest/gtest.h>

#include "platform/env.h"

namespace {

TEST(PosixPaths, LexicalRules) {
  EXPECT_EQ(platform::JoinPath({"/home/u", ".tandrel", "worktrees", "proj"}), "/home/u/.tandrel/worktrees/proj");
  EXPECT_EQ(platform::JoinPath({"a\\b", "c"}), "a\\b/c");  // a backslash is a file name's character
  // Empty and "." elements drop out, "c/.." cancels itself and the trailing slash goes, which
  // leaves /a/b/d.
  EXPECT_EQ(platform::CleanPath("/a//b/./c/../d/"), "/a/b/d");
  // With no root and no name before them, leading ".." elements have nothing to cancel and must
  // stay.
  EXPECT_EQ(platform::CleanPath("../../x"), "../../x");
  EXPECT_EQ(platform::CleanPath(""), ".");
  EXPECT_EQ(platform::BaseName("/a/b/"), "b");
  EXPECT_EQ(platform::BaseName("/"), "/");
  EXPECT_EQ(platform::DirName("/home/u/proj/.git"), "/home/u/proj");
  EXPECT_EQ(platform::DirName("../.git"), "..");
  EXPECT_EQ(platform::DirName(".git"), ".");
  EXPECT_TRUE(platform::IsAbsPath("/x"));
  EXPECT_FALSE(platform::IsAbsPath("C:\\x"));
  EXPECT_TRUE(platform::SamePath("/a/b", "/a/b"));
  // Letter case counts here, unlike under the Windows rules, so these are two different folders.
  EXPECT_FALSE(platform::SamePath("/a/B", "/a/b"));
}

}  // namespace
