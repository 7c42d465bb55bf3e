// Which worktree is the main one, which store folder a repository's sessions live in, and
// finding them again, for repositories laid out in unusual ways: a detached main worktree,
// a bare repository with worktrees beside it, a git folder set apart, two repositories of
// one name, a store reached through a link and a folder whose name ends in a blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace {

using testing_support::AddSession;
using testing_support::HasBranch;
using testing_support::Repo;
using testing_support::StorePath;
using testing_support::TempDir;
using testing_support::TestEnv;

namespace fs = std::filesystem;

const std::string kPrompt = "🚀 What are you working on? ";

std::string createdIn(const std::string& repoFolder, const std::string& slug, const std::string& path) {
  return kPrompt + "✓ Created session: " + slug + "\nBranch: feature/" + slug + "\nLocation: ~/.tandrel/worktrees/" +
         repoFolder + "/" + slug + "\n\ncd " + path + "\n";
}

std::string switched(const std::string& name, const std::string& branch, const std::string& path) {
  return "✓ Switched to session: " + name + "\nBranch: " + branch + "\nLocation: " + path + "\n\ncd " + path + "\n";
}

// The folders git lists for the repository at `dir`.
std::vector<std::string> listedFolders(const TestEnv& env, const std::string& dir) {
  std::vector<std::string> folders;
  std::string list = env.Git(dir, {"worktree", "list", "--porcelain"});
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("worktree ", 0) == 0) folders.push_back(line.substr(9));
  }
  return folders;
}

// Worktrees tandrel never made are no sessions: neither the name "main", nor a numbered
// choice, nor --all reaches them, however the main worktree stands.
TEST(MainSession, IsTheMainWorktreeOnly) {
  struct Layout {
    const char* name;
    // Makes the repository in `tmp`; gives the folder commands run in and the
    // worktrees that must stay.
    std::function<std::pair<std::string, std::vector<std::string>>(const TestEnv&, const TempDir&)> make;
  };
  const std::vector<Layout> layouts = {
      {"detached main worktree",
       [](const TestEnv& env, const TempDir& tmp) {
         std::string main = tmp / "proj";
         env.Git(tmp.path(), {"init", "-q", main});
         env.Git(main, {"commit", "-q", "--allow-empty", "-m", "init"});
         env.Git(main, {"checkout", "-q", "--detach"});
         std::string hotfix = tmp / "elsewhere";
         env.Git(main, {"worktree", "add", "-q", "-b", "hotfix", hotfix});
         return std::make_pair(main, std::vector<std::string>{main, hotfix});
       }},
      {"bare repository with its worktrees beside it",
       [](const TestEnv& env, const TempDir& tmp) {
         std::string seed = tmp / "seed";
         env.Git(tmp.path(), {"init", "-q", seed});
         env.Git(seed, {"commit", "-q", "--allow-empty", "-m", "init"});
         std::string proj = tmp / "proj";
         fs::create_directories(proj);
         env.Git(proj, {"clone", "-q", "--bare", seed, ".bare"});
         testing_support::WriteFile(proj + "/.git", "gitdir: ./.bare\n");
         env.Git(proj, {"worktree", "add", "-q", "main", "main"});
         env.Git(proj + "/main", {"worktree", "add", "-q", "-b", "dev", "../dev"});
         return std::make_pair(proj + "/dev", std::vector<std::string>{proj + "/main", proj + "/dev"});
       }},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    TestEnv env;
    env.Set("TANDREL_SHELL_WRAPPER", "1");
    TempDir tmp;
    auto [dir, others] = layout.make(env, tmp);

    // Sessions land in the store folder named after the repository, "proj" for both.
    for (const std::string slug : {"one", "two"}) {
      auto r = env.Tandrel({}, dir, slug + "\n");
      EXPECT_EQ(r.out, createdIn("proj", slug, StorePath(env, "proj", slug)));
    }
    auto r = env.Tandrel({"switch", "main"}, dir);
    EXPECT_EQ(r.out, "✗ Session 'main' not found\nAvailable sessions:\n  one (feature/one)\n  two (feature/two)\n");
    r = env.Tandrel({"cleanup", "main"}, dir);
    EXPECT_EQ(r.out, "✗ Session not found: main\n");

    // The first choice is a session; then --all takes the other.
    r = env.Tandrel({"cleanup"}, dir, "1\nn\n");
    EXPECT_NE(r.out.find("  1. one (feature/one)\n  2. two (feature/two)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("✓ Cleaned up session: one\n"), std::string::npos) << r.out;
    r = env.Tandrel({"cleanup", "--all"}, dir, "\nn\n");
    EXPECT_NE(r.out.find("  • two (feature/two)\n\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("✅ All 1 worktrees removed successfully!\n"), std::string::npos) << r.out;

    // The sessions went; every other worktree stays, with its folder.
    std::vector<std::string> listed = listedFolders(env, dir);
    for (const std::string& other : others) {
      EXPECT_TRUE(fs::exists(other)) << other;
      EXPECT_NE(std::find(listed.begin(), listed.end(), other), listed.end()) << other;
    }
    for (const std::string& folder : listed) EXPECT_EQ(folder.find("/.tandrel/"), std::string::npos) << folder;
  }
}

// A repository whose git folder lies apart names the same store folder from its work
// tree, its sessions and the git folder; so does a repository's .git folder.
TEST(RepositoryName, OneRuleFromEveryFolder) {
  TestEnv env;
  env.Set("TANDREL_SHELL_WRAPPER", "1");
  TempDir tmp;
  std::string work = tmp / "work/shop";
  std::string gitDir = tmp / "gitdirs/shop.git";
  fs::create_directories(tmp / "gitdirs");
  fs::create_directories(work);
  env.Git(tmp.path(), {"init", "-q", "--separate-git-dir=" + gitDir, work});
  env.Git(work, {"commit", "-q", "--allow-empty", "-m", "init"});

  std::string one = StorePath(env, "shop", "one");
  auto r = env.Tandrel({}, work, "one\n");
  EXPECT_EQ(r.out, createdIn("shop", "one", one));
  r = env.Tandrel({}, gitDir, "two\n");
  EXPECT_EQ(r.out, createdIn("shop", "two", StorePath(env, "shop", "two")));
  for (const std::string& dir : {work, one, gitDir}) {
    SCOPED_TRACE(dir);
    r = env.Tandrel({"switch", "one"}, dir);
    EXPECT_EQ(r.out, switched("one", "feature/one", one));
  }
  r = env.Tandrel({"cleanup", "one"}, work, "y\n");
  EXPECT_EQ(r.out, "Delete branch feature/one? (y/N): ✓ Cleaned up session: one\n");
  EXPECT_FALSE(fs::exists(one));

  // From inside a repository's own .git folder.
  Repo repo(env, "proj");
  r = env.Tandrel({}, repo.path() + "/.git", "inner\n");
  EXPECT_EQ(r.out, createdIn("proj", "inner", StorePath(env, "proj", "inner")));
  r = env.Tandrel({"switch", "inner"}, repo.path());
  EXPECT_EQ(r.out, switched("inner", "feature/inner", StorePath(env, "proj", "inner")));
}

// The one store folder of a given name that holds another repository's worktree.
std::string suffixedFolder(const TestEnv& env, const std::string& name) {
  std::vector<std::string> found;
  for (const fs::directory_entry& e : fs::directory_iterator(env.home() + "/.tandrel/worktrees")) {
    std::string folder = e.path().filename().string();
    if (std::regex_match(folder, std::regex(name + "-[0-9a-f]{8}"))) found.push_back(folder);
  }
  EXPECT_EQ(found.size(), 1u);
  return found.empty() ? "" : found.front();
}

// Two repositories of one folder name: each session goes where only its own repository's
// worktrees are, the one made before the suffixed folders stays found, and neither sees
// nor removes the other's.
TEST(StoreFolder, TwoRepositoriesOfOneNameNeverShareIt) {
  TestEnv env;
  env.Set("TANDREL_SHELL_WRAPPER", "1");
  Repo work(env, "api");
  Repo personal(env, "api");
  // Made the way every session was made so far.
  std::string personalOne = AddSession(env, personal, "one", "feature/one");

  auto r = env.Tandrel({}, work.path(), "one\n");
  std::string folder = suffixedFolder(env, "api");
  std::string workOne = env.home() + "/.tandrel/worktrees/" + folder + "/one";
  EXPECT_EQ(r.out, createdIn(folder, "one", workOne));

  // Each finds its own.
  r = env.Tandrel({"switch", "one"}, work.path());
  EXPECT_EQ(r.out, switched("one", "feature/one", workOne));
  r = env.Tandrel({"switch", "one"}, personal.path());
  EXPECT_EQ(r.out, switched("one", "feature/one", personalOne));

  // The plain folder holds only the first repository's sessions; the suffixed one is kept.
  r = env.Tandrel({}, personal.path(), "two\n");
  EXPECT_EQ(r.out, createdIn("api", "two", StorePath(env, "api", "two")));
  r = env.Tandrel({}, work.path(), "three\n");
  EXPECT_EQ(r.out, createdIn(folder, "three", env.home() + "/.tandrel/worktrees/" + folder + "/three"));

  r = env.Tandrel({"cleanup", "one"}, work.path(), "y\n");
  EXPECT_EQ(r.out, "Delete branch feature/one? (y/N): ✓ Cleaned up session: one\n");
  EXPECT_FALSE(fs::exists(workOne));
  EXPECT_TRUE(fs::exists(personalOne));
  EXPECT_TRUE(HasBranch(personal, "feature/one"));
  EXPECT_FALSE(HasBranch(work, "feature/one"));
}

// git records a folder it adds through a link with the link resolved, and prints a
// folder's name to its last byte: sessions are found either way.
TEST(StoreFolder, ThroughALinkAndWithATrailingBlank) {
  struct Case {
    const char* name;
    std::string repoName;
    bool linkedStore;
  };
  const std::vector<Case> cases = {{"store behind a link", "proj", true},
                                   {"repository folder ending in a blank", "trail ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    env.Set("TANDREL_SHELL_WRAPPER", "1");
    TempDir disk;
    std::string store = env.home() + "/.tandrel/worktrees";
    std::string seen = store;
    if (c.linkedStore) {
      fs::create_directories(env.home() + "/.tandrel");
      fs::create_symlink(disk.path(), store);
      seen = disk.path();
    }
    Repo repo(env, c.repoName);
    fs::create_directories(repo.path() + "/src");

    auto r = env.Tandrel({}, repo.path() + "/src", "one\n");
    EXPECT_EQ(r.out, createdIn(c.repoName, "one", store + "/" + c.repoName + "/one"));
    std::string one = seen + "/" + c.repoName + "/one";
    r = env.Tandrel({"switch", "one"}, repo.path());
    EXPECT_EQ(r.out, switched("one", "feature/one", one));
    r = env.Tandrel({"switch", "main"}, one);
    EXPECT_EQ(r.out, switched("main", "main", repo.path()));
    r = env.Tandrel({"cleanup", "one"}, repo.path() + "/src", "y\n");
    EXPECT_EQ(r.out, "Delete branch feature/one? (y/N): ✓ Cleaned up session: one\n");
    EXPECT_FALSE(fs::exists(one));
    EXPECT_FALSE(HasBranch(repo, "feature/one"));
  }
}

}  // namespace
