// The worktree store's folders, and the rule that picks this repository's sessions out
// of git's worktree list.
#include "session/store.h"

#include <gtest/gtest.h>

#include "git/types.h"
#include "support/harness.h"
#include "support/scoped_env.h"

namespace {

using session::SessionInfo;

// A worktree list entry, owning its texts (the list's entries are views).
struct Entry {
  std::string path;
  std::string branch;
  std::string commit;
};

TEST(SessionsFromWorktrees, Cases) {
  const std::string store = "/home/u/.tandrel/worktrees/";
  struct Case {
    const char* name;
    std::vector<Entry> worktrees;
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
    std::vector<git::Worktree> worktrees;
    for (const Entry& e : c.worktrees) worktrees.push_back({e.path, e.branch, e.commit});
    EXPECT_EQ(session::SessionsFromWorktrees(worktrees, "proj"), c.want);
  }
}

TEST(MainFolderFromWorktrees, TheFirstEntryUnlessBare) {
  EXPECT_EQ(session::MainFolderFromWorktrees({}), std::nullopt);
  EXPECT_EQ(session::MainFolderFromWorktrees({{"/src/proj", "feature/x", "1"}, {"/w", "w", "2"}}), "/src/proj");
  // Detached or on any branch, the first entry is the main worktree.
  EXPECT_EQ(session::MainFolderFromWorktrees({{"/src/proj", "", "1"}}), "/src/proj");
  EXPECT_EQ(session::MainFolderFromWorktrees({{"/srv/proj.git", "", "", true}, {"/w", "w", "2"}}), std::nullopt);
}

TEST(StoreFolders, UnderTheHomeFolder) {
  testing_support::TempDir home;
  testing_support::ScopedEnv vars;
  vars.Set("HOME", home.path());
  EXPECT_EQ(session::SessionFolder("proj", "fix-login").value(), home.path() + "/.tandrel/worktrees/proj/fix-login");
  EXPECT_EQ(session::SessionFolder("proj", "").value(), home.path() + "/.tandrel/worktrees/proj");
  EXPECT_EQ(session::ShownSessionFolder("proj", "fix-login"), "~/.tandrel/worktrees/proj/fix-login");
  EXPECT_EQ(session::StoreFolderIn("/h/.tandrel"), "/h/.tandrel/worktrees");
  vars.Set("HOME", std::nullopt);
  auto none = session::SessionFolder("proj", "x");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Message(), "failed to get home directory: $HOME is not defined");
}

}  // namespace
