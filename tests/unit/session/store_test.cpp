// The worktree store's folders, and the rule that picks this repository's sessions out
// of git's worktree list.
#include "session/store.h"

#include <gtest/gtest.h>

#include <filesystem>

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
  // Defaults to false, so a case writes a fourth value only for a bare repository's entry.
  bool bare = false;
};

// Position decides the main worktree and the path decides a session. The first entry becomes
// "main" if it has a branch and is not bare; a later entry counts only with a branch and a path
// under the store in a folder of this repository. The session's name comes from the path, never
// from the branch: proj/b on feature/b is listed as "b".
TEST(SessionsFromWorktrees, Cases) {
  // Ends in a separator so that cases can append a repository folder directly.
  const std::string store = "/home/u/.tandrel/worktrees/";
  struct Case {
    const char* name;
    std::vector<Entry> worktrees;
    // Compared as a whole vector, so the order, the duplicates and the absence of extra sessions
    // are checked too.
    std::vector<SessionInfo> want;
  };
  // The suffix cases mark the limits of the folder match: a hyphen and exactly eight lowercase hex
  // digits. So proj-0badc0de passes, while 0BADC0DE (capitals), 0badc0d (seven digits), 0badc0de1
  // (nine) and projx0badc0de (no hyphen) are refused. In the nested store case the first
  // .tandrel/worktrees is followed by "other", which settles the answer although "proj" follows a
  // later one.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"main first, then sessions in git's order",
       {{"/src/proj", "main", "1"}, {store + "proj/b", "feature/b", "2"}, {store + "proj/a", "feature/a", "3"}},
       {{"main", "main", "/src/proj"},
        {"b", "feature/b", store + "proj/b"},
        {"a", "feature/a", store + "proj/a"}}},
      {"detached main: no main session, and no other worktree stands in for it",
       {{"/src/proj", "", "1"}, {"/elsewhere/wt", "hotfix", "2"}, {store + "proj/s", "feature/s", "3"}},
       {{"s", "feature/s", store + "proj/s"}}},
      {"bare layout: no main session, its worktrees beside it are not sessions",
       {{"/src/proj/.bare", "", "", true}, {"/src/proj/main", "main", "1"}, {"/src/proj/dev", "dev", "2"},
        {store + "proj/s", "feature/s", "3"}},
       {{"s", "feature/s", store + "proj/s"}}},
      {"the first entry is the main worktree even inside the store",
       {{store + "proj/m", "main", "1"}, {store + "proj/s", "feature/s", "2"}},
       {{"main", "main", store + "proj/m"}, {"s", "feature/s", store + "proj/s"}}},
      {"suffixed folders of the name are the repository's",
       {{"/src/proj", "main", "1"}, {store + "proj-0badc0de/a", "feature/a", "2"},
        {store + "proj-0BADC0DE/b", "feature/b", "3"}, {store + "proj-0badc0d/c", "feature/c", "4"},
        {store + "proj-0badc0de1/d", "feature/d", "5"}, {store + "projx0badc0de/e", "feature/e", "6"}},
       {{"main", "main", "/src/proj"}, {"a", "feature/a", store + "proj-0badc0de/a"}}},
      {"detached session is not listed", {{"/src/proj", "main", "1"}, {store + "proj/x", "", "2"}},
       {{"main", "main", "/src/proj"}}},
      {"another repository's session is not listed",
       {{"/src/proj", "main", "1"}, {store + "other/x", "feature/x", "2"}, {store + "proj2/y", "feature/y", "3"}},
       {{"main", "main", "/src/proj"}}},
      {"the main folder's own last element counts too",
       {{"/src/proj.git", "main", "1"}, {store + "proj.git/old", "feature/old", "2"}, {store + "proj/new", "feature/new", "3"}},
       {{"main", "main", "/src/proj.git"},
        {"old", "feature/old", store + "proj.git/old"},
        {"new", "feature/new", store + "proj/new"}}},
      {"nested folder is named by its last element", {{"/src/proj", "", "0"}, {store + "proj/a/b", "feature/b", "1"}},
       {{"b", "feature/b", store + "proj/a/b"}}},
      {"the repository's store folder itself", {{"/src/proj", "", "0"}, {store + "proj", "feature/p", "1"}},
       {{"proj", "feature/p", store + "proj"}}},
      {"trailing separator ignored in the name", {{"/src/proj", "", "0"}, {store + "proj/a/", "feature/a", "1"}},
       {{"a", "feature/a", store + "proj/a/"}}},
      {".tandrel outside the store is neither main nor a session",
       {{"/src/proj", "", "0"}, {"/home/u/.tandrel-old/proj", "main", "1"}, {"/home/u/.tandrel/other/proj/x", "x", "2"}},
       {}},
      {"backslash paths",
       {{"C:\\src\\proj", "main", "1"}, {"C:\\Users\\u\\.tandrel\\worktrees\\proj\\fix", "feature/fix", "2"}},
       {{"main", "main", "C:\\src\\proj"}, {"fix", "feature/fix", "C:\\Users\\u\\.tandrel\\worktrees\\proj\\fix"}}},
      {"a .tandrel element without both followers is passed over",
       {{"/src/proj", "", "0"}, {"/x/.tandrel/y/.tandrel/worktrees/proj/s", "feature/s", "1"}},
       {{"s", "feature/s", "/x/.tandrel/y/.tandrel/worktrees/proj/s"}}},
      {"only the first store position is tried",
       {{"/src/proj", "", "0"}, {"/h/.tandrel/worktrees/other/.tandrel/worktrees/proj/s", "feature/s", "1"}},
       {}},
      {"repository name is case-sensitive", {{"/src/proj", "", "0"}, {store + "Proj/s", "feature/s", "1"}}, {}},
      {"duplicates are kept", {{"/src/proj", "", "0"}, {store + "proj/s", "a", "1"}, {store + "proj/s", "a", "1"}},
       {{"s", "a", store + "proj/s"}, {"s", "a", store + "proj/s"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<git::Worktree> worktrees;
    // The worktrees view the strings held in the case table, so the loop takes its entries by
    // reference; a copy made for each turn would be gone before the call below.
    for (const Entry& e : c.worktrees) worktrees.push_back({e.path, e.branch, e.commit, e.bare});
    EXPECT_EQ(session::SessionsFromWorktrees(worktrees, "proj"), c.want);
  }
}

// git records a folder it adds through a linked store with the link resolved; the text
// then holds no ".tandrel/worktrees" at all.
TEST(SessionsFromWorktrees, UnderTheResolvedStore) {
  // Must outlive the worktrees built from it, which only view these strings.
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"/src/proj", "main"},           {"/disk2/wt/proj/s", "feature/s"},       {"/disk2/wt/proj-af6521b4/t", "feature/t"},
      {"/disk2/wt/other/u", "feature/u"}, {"/disk2/wtx/proj/v", "feature/v"}, {"/disk2/wt", "feature/w"}};
  std::vector<git::Worktree> worktrees;
  // Binding by reference keeps the views on the vector's own strings. The bare flag is left out
  // and so is false.
  for (const auto& [path, branch] : entries) worktrees.push_back({path, branch, "1"});
  // The third argument is the store's resolved path, matched by whole elements: /disk2/wtx/proj/v
  // merely begins with the same letters and is refused. /disk2/wt itself has no repository element
  // after it, and other/u belongs to a different name.
  EXPECT_EQ(session::SessionsFromWorktrees(worktrees, "proj", "/disk2/wt"),
            (std::vector<SessionInfo>{{"main", "main", "/src/proj"},
                                      {"s", "feature/s", "/disk2/wt/proj/s"},
                                      {"t", "feature/t", "/disk2/wt/proj-af6521b4/t"}}));
  // Without the resolved store only the text counts.
  EXPECT_EQ(session::SessionsFromWorktrees(worktrees, "proj").size(), 1u);
}

// The name is the folder's last element, less a trailing separator and a ".git" ending. When the
// element is nothing but ".git", removing the ending would leave an empty name, so a non-bare
// folder keeps it whole. A bare one called .git or .bare takes its parent's name instead:
// /src/proj/.bare gives "proj". Spaces are part of the name and stay.
TEST(RepositoryName, FromTheMainFolder) {
  struct Case {
    const char* folder;
    bool bare;
    const char* want;
  };
  const Case cases[] = {
      {"/src/shop", false, "shop"},
      {"/src/shop/", false, "shop"},
      {"/srv/shop.git", true, "shop"},
      // A repository made with --separate-git-dir: git names its git folder first.
      {"/x/gitdirs/shop.git", false, "shop"},
      {"/src/proj/.bare", true, "proj"},
      {"/src/proj/.git", true, "proj"},
      // Only a bare repository is named after the folder around it.
      {"/home/u/.dotfiles", false, ".dotfiles"},
      {"/src/.git", false, ".git"},
      {"/src/trail ", false, "trail "},
      {"C:\\src\\shop.git", true, "shop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(session::RepositoryName(c.folder, c.bare), c.want);
  }
}

TEST(RepositorySuffix, EightDigitsOfThePath) {
  // The exact digits matter, because suffixed folders already on disk are found again by them; a
  // different hash would no longer lead to those folders.
  EXPECT_EQ(session::RepositorySuffix("/home/u/work/api"), "af6521b4");
  // Both paths end in "api", so the suffix has to depend on the whole path to keep the two
  // repositories apart.
  EXPECT_NE(session::RepositorySuffix("/home/u/personal/api"), session::RepositorySuffix("/home/u/work/api"));
}

// The repository's name is its folder until a worktree git does not list for it lies
// there; its suffixed folder, once made, is kept.
TEST(ChooseRepositoryFolder, TheNameUnlessAnotherRepositoryIsThere) {
  namespace fs = std::filesystem;
  // The steps below share this store and build on each other, so their order matters.
  testing_support::TempDir store;
  const std::string mainFolder = "/home/u/work/api";
  // The digits are RepositorySuffix of mainFolder, as pinned in the test above; changing that path
  // means changing these too.
  const std::string suffixed = "api-af6521b4";
  const std::string own = store / "api/own";
  fs::create_directories(own);
  // A linked worktree has a .git file, not a folder, and this is what marks the folder as
  // somebody's worktree.
  testing_support::WriteFile(own + "/.git", "gitdir: /home/u/work/api/.git/worktrees/own\n");
  // Listing own here is what makes the worktree in api/own this repository's.
  const std::vector<git::Worktree> worktrees = {{mainFolder, "main", "1"}, {own, "feature/own", "2"}};

  // Nothing named "fresh" exists in the store, so the plain name is free.
  EXPECT_EQ(session::ChooseRepositoryFolder(store.path(), "fresh", mainFolder, worktrees), "fresh");
  // The folder exists, but the one worktree in it is in git's list, so the name is still this
  // repository's.
  EXPECT_EQ(session::ChooseRepositoryFolder(store.path(), "api", mainFolder, worktrees), "api");
  // A leftover folder without a .git is no one's worktree.
  fs::create_directories(store / "api/leftover/src");
  EXPECT_EQ(session::ChooseRepositoryFolder(store.path(), "api", mainFolder, worktrees), "api");

  fs::create_directories(store / "api/theirs");
  // This worktree has a .git file and is missing from the list above, so "api" is now shared with
  // another repository and the suffixed name is chosen.
  testing_support::WriteFile(store / "api/theirs/.git", "gitdir: /home/u/personal/api/.git/worktrees/theirs\n");
  EXPECT_EQ(session::ChooseRepositoryFolder(store.path(), "api", mainFolder, worktrees), suffixed);

  fs::remove_all(store / "api/theirs");
  // With theirs gone the plain name would be acceptable again, yet the suffixed folder wins merely
  // by existing, even empty. Otherwise one repository's sessions would be spread over two folders.
  fs::create_directories(store / suffixed);
  EXPECT_EQ(session::ChooseRepositoryFolder(store.path(), "api", mainFolder, worktrees), suffixed);
}

TEST(MainFolderFromWorktrees, TheFirstEntryUnlessBare) {
  // An empty list has no first entry to take, and gives no folder rather than a failure.
  EXPECT_EQ(session::MainFolderFromWorktrees({}), std::nullopt);
  EXPECT_EQ(session::MainFolderFromWorktrees({{"/src/proj", "feature/x", "1"}, {"/w", "w", "2"}}), "/src/proj");
  // Detached or on any branch, the first entry is the main worktree.
  EXPECT_EQ(session::MainFolderFromWorktrees({{"/src/proj", "", "1"}}), "/src/proj");
  // The second entry does not stand in for the bare one, since it is a linked worktree and not the
  // main folder.
  EXPECT_EQ(session::MainFolderFromWorktrees({{"/srv/proj.git", "", "", true}, {"/w", "w", "2"}}), std::nullopt);
}

TEST(StoreFolders, UnderTheHomeFolder) {
  testing_support::TempDir home;
  testing_support::ScopedEnv vars;
  // The folders are derived from HOME at each call, so setting it here steers the lines below and
  // unsetting it later makes the last call fail.
  vars.Set("HOME", home.path());
  EXPECT_EQ(session::SessionFolder("proj", "fix-login").value(), home.path() + "/.tandrel/worktrees/proj/fix-login");
  // An empty session name gives the repository's folder, without a trailing separator.
  EXPECT_EQ(session::SessionFolder("proj", "").value(), home.path() + "/.tandrel/worktrees/proj");
  EXPECT_EQ(session::ShownSessionFolder("proj", "fix-login"), "~/.tandrel/worktrees/proj/fix-login");
  // The path is shortened by replacing the home folder at its start with "~", so it has to lie
  // under the HOME set above.
  EXPECT_EQ(session::ShownSessionPath(home.path() + "/.tandrel/worktrees/api-af6521b4/fix"),
            "~/.tandrel/worktrees/api-af6521b4/fix");
  // Works from the folder it is given, not from HOME: /h is unrelated to the temporary home.
  EXPECT_EQ(session::StoreFolderIn("/h/.tandrel"), "/h/.tandrel/worktrees");
  vars.Set("HOME", std::nullopt);
  auto none = session::SessionFolder("proj", "x");
  // An ASSERT, because the next line reads the error, which a successful result would not have.
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Message(), "failed to get home directory: $HOME is not defined");
}

}  // namespace
