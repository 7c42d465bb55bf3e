// git's porcelain worktree list read from text, and the rule that picks out sessions.
#include <gtest/gtest.h>

#include "git/worktree.h"

namespace {

using git::SessionInfo;
using std::string_literals::operator""s;
using git::Worktree;

// git's NUL-separated list (`--porcelain -z`): every field ends with a NUL, every record
// with one more.
TEST(ParseWorktrees, Cases) {
  struct Case {
    const char* name;
    std::string output;
    std::vector<Worktree> want;
  };
  const Case cases[] = {
      {"empty output", "", {}},
      {"only empty fields", "\0\0"s, {}},
      {"main and a session",
       "worktree /src/proj\0HEAD 1111\0branch refs/heads/main\0\0"
       "worktree /h/.tandrel/worktrees/proj/login\0HEAD 2222\0branch refs/heads/feature/login\0\0"s,
       {{"/src/proj", "main", "1111"}, {"/h/.tandrel/worktrees/proj/login", "feature/login", "2222"}}},
      {"no closing empty field keeps the last record", "worktree /a\0HEAD 1\0branch refs/heads/x\0"s,
       {{"/a", "x", "1"}}},
      {"no closing NUL at all keeps the last record", "worktree /a\0HEAD 1\0branch refs/heads/x"s,
       {{"/a", "x", "1"}}},
      {"detached entry has a commit and no branch",
       "worktree /a\0HEAD 1\0detached\0\0worktree /b\0HEAD 2\0branch refs/heads/b\0locked\0prunable gone\0\0"s,
       {{"/a", "", "1"}, {"/b", "b", "2"}}},
      {"bare entry", "worktree /srv/proj.git\0bare\0\0worktree /w\0HEAD 3\0branch refs/heads/w\0\0"s,
       {{"/srv/proj.git", "", ""}, {"/w", "w", "3"}}},
      {"branch field with nothing after refs/heads/ is ignored", "worktree /a\0branch refs/heads/\0\0"s,
       {{"/a", "", ""}}},
      {"branch outside refs/heads is ignored", "worktree /a\0branch refs/remotes/origin/x\0\0"s, {{"/a", "", ""}}},
      {"a folder name is taken exactly: line breaks, carriage returns, blanks at the ends",
       "worktree /src/pro\nj\r \0HEAD 1\0branch refs/heads/main\0\0"
       "worktree  /h/.tandrel/worktrees/pro\nj/x\n\0HEAD 2\0branch refs/heads/feature/x\0\0"s,
       {{"/src/pro\nj\r ", "main", "1"}, {" /h/.tandrel/worktrees/pro\nj/x\n", "feature/x", "2"}}},
      {"a lock reason over two lines says nothing",
       "worktree /a\0HEAD 1\0detached\0locked why\nworktree /b\0\0"s, {{"/a", "", "1"}}},
      {"a worktree field does not close the record before it",
       "worktree /a\0branch refs/heads/a\0worktree /b\0HEAD 2\0"s,
       {{"/b", "a", "2"}}},
      {"an empty field before any worktree field keeps what was read",
       "HEAD 9\0branch refs/heads/x\0\0worktree /a\0\0"s,
       {{"/a", "x", "9"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(git::ParseWorktrees(c.output), c.want);
  }
}

TEST(GetSessionsFromWorktrees, Cases) {
  const std::string store = "/home/u/.tandrel/worktrees/";
  struct Case {
    const char* name;
    std::vector<Worktree> worktrees;
    std::vector<SessionInfo> want;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"main first, then sessions in git's order",
       {{store + "proj/b", "feature/b", "2"}, {"/src/proj", "main", "1"}, {store + "proj/a", "feature/a", "3"}},
       {{"main", "main", "/src/proj"},
        {"b", "feature/b", store + "proj/b"},
        {"a", "feature/a", store + "proj/a"}}},
      {"detached main: the next worktree outside the store with a branch is main",
       {{"/src/proj", "", "1"}, {"/elsewhere/wt", "hotfix", "2"}, {"/other", "dev", "3"}},
       {{"main", "hotfix", "/elsewhere/wt"}}},
      {"detached session is not listed", {{"/src/proj", "main", "1"}, {store + "proj/x", "", "2"}},
       {{"main", "main", "/src/proj"}}},
      {"another repository's session is not listed",
       {{"/src/proj", "main", "1"}, {store + "other/x", "feature/x", "2"}, {store + "proj2/y", "feature/y", "3"}},
       {{"main", "main", "/src/proj"}}},
      {"nested folder is named by its last element", {{store + "proj/a/b", "feature/b", "1"}},
       {{"b", "feature/b", store + "proj/a/b"}}},
      {"the repository's store folder itself", {{store + "proj", "feature/p", "1"}},
       {{"proj", "feature/p", store + "proj"}}},
      {"trailing separator ignored in the name", {{store + "proj/a/", "feature/a", "1"}},
       {{"a", "feature/a", store + "proj/a/"}}},
      {".tandrel outside the store is neither main nor a session",
       {{"/home/u/.tandrel-old/proj", "main", "1"}, {"/home/u/.tandrel/other/proj/x", "x", "2"}},
       {}},
      {"backslash paths",
       {{"C:\\src\\proj", "main", "1"}, {"C:\\Users\\u\\.tandrel\\worktrees\\proj\\fix", "feature/fix", "2"}},
       {{"main", "main", "C:\\src\\proj"}, {"fix", "feature/fix", "C:\\Users\\u\\.tandrel\\worktrees\\proj\\fix"}}},
      {"a .tandrel element without both followers is passed over",
       {{"/x/.tandrel/y/.tandrel/worktrees/proj/s", "feature/s", "1"}},
       {{"s", "feature/s", "/x/.tandrel/y/.tandrel/worktrees/proj/s"}}},
      {"only the first store position is tried",
       {{"/h/.tandrel/worktrees/other/.tandrel/worktrees/proj/s", "feature/s", "1"}},
       {}},
      {"repository name is case-sensitive", {{store + "Proj/s", "feature/s", "1"}}, {}},
      {"duplicates are kept", {{store + "proj/s", "a", "1"}, {store + "proj/s", "a", "1"}},
       {{"s", "a", store + "proj/s"}, {"s", "a", store + "proj/s"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(git::GetSessionsFromWorktrees(c.worktrees, "proj"), c.want);
  }
}

}  // namespace
