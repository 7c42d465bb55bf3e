// git's porcelain worktree list read from text, and the rule that picks out sessions.
#include <gtest/gtest.h>

#include "git/worktree.h"

namespace {

using git::SessionInfo;
using git::Worktree;

TEST(ParseWorktrees, Cases) {
  struct Case {
    const char* name;
    const char* output;
    std::vector<Worktree> want;
  };
  const Case cases[] = {
      {"empty output", "", {}},
      {"blank output", " \n\n ", {}},
      {"main and a session",
       "worktree /src/proj\nHEAD 1111\nbranch refs/heads/main\n\n"
       "worktree /h/.tandrel/worktrees/proj/login\nHEAD 2222\nbranch refs/heads/feature/login\n\n",
       {{"/src/proj", "main", "1111"}, {"/h/.tandrel/worktrees/proj/login", "feature/login", "2222"}}},
      {"no final blank line keeps the last record",
       "worktree /a\nHEAD 1\nbranch refs/heads/x",
       {{"/a", "x", "1"}}},
      {"detached entry has a commit and no branch",
       "worktree /a\nHEAD 1\ndetached\n\nworktree /b\nHEAD 2\nbranch refs/heads/b\nlocked\nprunable gone\n",
       {{"/a", "", "1"}, {"/b", "b", "2"}}},
      {"bare entry", "worktree /srv/proj.git\nbare\n\nworktree /w\nHEAD 3\nbranch refs/heads/w\n",
       {{"/srv/proj.git", "", ""}, {"/w", "w", "3"}}},
      {"branch line with nothing after refs/heads/ is ignored", "worktree /a\nbranch refs/heads/\n",
       {{"/a", "", ""}}},
      {"branch outside refs/heads is ignored", "worktree /a\nbranch refs/remotes/origin/x\n", {{"/a", "", ""}}},
      {"carriage returns are trimmed",
       "worktree C:\\src\\proj\r\nHEAD 1\r\nbranch refs/heads/main\r\n\r\n",
       {{"C:\\src\\proj", "main", "1"}}},
      {"paths keep inner blanks", "worktree /my repo/x y\nHEAD 1\n", {{"/my repo/x y", "", "1"}}},
      {"a worktree line does not close the record before it",
       "worktree /a\nbranch refs/heads/a\nworktree /b\nHEAD 2\n",
       {{"/b", "a", "2"}}},
      {"a blank line before any worktree line keeps what was read",
       "HEAD 9\nbranch refs/heads/x\n\nworktree /a\n",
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
