// Branch names that look like git options, on real worktrees: git refuses to make such
// branches, but update-ref makes them and a worktree can stand on one. Every command
// that hands such a name to git must hand it over as a name: nothing is run, no remote
// branch is deleted, and the command does what it would do for any other name.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/harness.h"
#include "support/sessions.h"
#include "support/worktrees.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Repo;
using testing_support::TempDir;
using testing_support::TestEnv;
using testing_support::WriteFile;

// The names, with the file that a name running a command would create.
struct Hostile {
  TempDir scratch;
  std::string marker = scratch / "PWNED";
  std::vector<std::string> names = {"--exec=touch${IFS}" + marker, "--mirror", "-D"};
};

// Puts a new worktree at the store's session folder `slug` on the branch `name`, made
// at main's HEAD with update-ref. Returns the folder.
std::string sessionOn(const TestEnv& env, const Repo& repo, const std::string& slug, const std::string& name) {
  std::string path = testing_support::StorePath(env, "proj", slug);
  repo.Git({"update-ref", "refs/heads/" + name, "HEAD"});
  repo.Git({"worktree", "add", "-q", "--detach", path});
  repo.Git({"symbolic-ref", "HEAD", "refs/heads/" + name}, path);
  return path;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool hasBranch(const TestEnv& env, const Repo& repo, const std::string& name) {
  return env.Run({"git", "rev-parse", "--verify", "--quiet", "refs/heads/" + name}, repo.path()).status == 0;
}

// rebase offers the worktree on that branch and rebases onto it. main tracks an upstream,
// so a name read as --exec would have git run it for main's own commit.
TEST(HostileNames, RebaseOntoTheBranch) {
  Hostile hostile;
  for (const std::string& name : hostile.names) {
    SCOPED_TRACE(name);
    TestEnv env;
    Repo repo(env);
    TempDir side;
    env.Git(side.path(), {"init", "-q", "--bare", side / "origin.git"});
    repo.Git({"remote", "add", "origin", side / "origin.git"});
    repo.Git({"push", "-q", "-u", "origin", "main"});
    std::string path = sessionOn(env, repo, "hostile", name);
    repo.Write("ahead.txt", "main's own\n");
    repo.Commit("main's own commit");

    auto r = env.Tandrel({"rebase"}, repo.path(), "1\n");

    EXPECT_TRUE(
        contains(r.out, "✓ Successfully rebased main onto " + name + "\n" + "Worktree preserved at: " + path + "\n"))
        << r.out;
    EXPECT_FALSE(fs::exists(hostile.marker));
    EXPECT_EQ(repo.Git({"branch", "--show-current"}), "main");
  }
}

// fanout from a worktree on that branch rebases the others onto it.
TEST(HostileNames, FanoutOntoTheBranch) {
  Hostile hostile;
  for (const std::string& name : hostile.names) {
    SCOPED_TRACE(name);
    TestEnv env;
    Repo repo(env);
    std::string path = sessionOn(env, repo, "hostile", name);
    // The main branch is never a target: another session is.
    std::string other = testing_support::AddSession(env, repo, "other", "other");
    repo.Write("new.txt", "new\n", path);
    repo.Commit("work on the branch", path);

    auto r = env.Tandrel({"fanout"}, path, "yes\n");

    EXPECT_TRUE(contains(r.out, "  ○ other (" + other + ")\n     Behind by 1 commit(s)\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "✓ Successfully fanned out to 1 worktree(s)\n")) << r.out;
    EXPECT_FALSE(fs::exists(hostile.marker));
    EXPECT_EQ(repo.Git({"rev-parse", "other"}), repo.Git({"rev-parse", "HEAD"}, path));
  }
}

// pr pushes exactly that branch: origin's other branches survive, also the ones this
// repository has never seen (a push read as --mirror would delete them).
TEST(HostileNames, PrPushesOnlyTheBranch) {
  Hostile hostile;
  for (const std::string& name : hostile.names) {
    SCOPED_TRACE(name);
    TestEnv env;
    Repo repo(env);
    TempDir side;
    std::string origin = side / "origin.git";
    env.Git(side.path(), {"init", "-q", "--bare", origin});
    repo.Git({"remote", "add", "origin", origin});
    repo.Git({"push", "-q", "origin", "main", "main:refs/heads/colleague"});
    std::string path = sessionOn(env, repo, "hostile", name);
    repo.Write("fix.txt", "fix\n", path);
    repo.Commit("fix", path);

    std::string bin = side / "bin";
    fs::create_directories(bin);
    fs::create_symlink(env.Git(side.path(), {"--exec-path"}) + "/git", bin + "/git");
    WriteFile(bin + "/gh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$0-args\"\necho https://github.com/o/r/pull/1\n", 0755);
    WriteFile(bin + "/which", "#!/bin/sh\ntest -x \"${0%/*}/$1\"\n", 0755);
    WriteFile(bin + "/xdg-open", "#!/bin/sh\n", 0755);
    env.Set("PATH", bin);

    auto r = env.Tandrel({"pr"}, path);

    EXPECT_TRUE(contains(r.out, "✓ Pull request created successfully!\n")) << r.out << r.err;
    // gh reads the name as the value of --head, never as an option of its own.
    EXPECT_TRUE(contains(testing_support::ReadFile(bin + "/gh-args"), "\n--head=" + name + "\n"));
    EXPECT_FALSE(fs::exists(hostile.marker));
    EXPECT_EQ(env.Git(origin, {"for-each-ref", "--format=%(refname)", "refs/heads"}),
              "refs/heads/" + name + "\nrefs/heads/colleague\nrefs/heads/main");
    EXPECT_EQ(env.Git(origin, {"rev-parse", "refs/heads/" + name}), repo.Git({"rev-parse", "HEAD"}, path));
  }
}

// cleanup deletes the branch of that name when asked to.
TEST(HostileNames, CleanupDeletesTheBranch) {
  Hostile hostile;
  for (const std::string& name : hostile.names) {
    SCOPED_TRACE(name);
    TestEnv env;
    Repo repo(env);
    std::string path = sessionOn(env, repo, "hostile", name);

    auto r = env.Tandrel({"cleanup", "hostile"}, repo.path(), "y\n");

    EXPECT_TRUE(contains(r.out, "✓ Cleaned up session: hostile\n")) << r.out;
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(hasBranch(env, repo, name));
    EXPECT_FALSE(fs::exists(hostile.marker));
  }
}

// cleanup --merged finds such a branch merged, by a merge commit or squashed, and removes
// it with its session.
TEST(HostileNames, CleanupMergedFindsAndDeletesTheBranch) {
  Hostile hostile;
  for (const bool squash : {false, true}) {
    SCOPED_TRACE(squash);
    TestEnv env;
    Repo repo(env);
    std::vector<std::string> paths;
    for (size_t i = 0; i < hostile.names.size(); ++i) {
      const std::string& name = hostile.names[i];
      paths.push_back(sessionOn(env, repo, "hostile" + std::to_string(i), name));
      repo.Write("work" + std::to_string(i) + ".txt", "work\n", paths.back());
      repo.Commit("work", paths.back());
      repo.Git(squash ? std::vector<std::string>{"merge", "-q", "--squash", "refs/heads/" + name}
                      : std::vector<std::string>{"merge", "-q", "--no-ff", "-m", "merge", "refs/heads/" + name});
      if (squash) repo.Commit("squashed");
    }

    auto r = env.Tandrel({"cleanup", "--merged"}, repo.path(), "\n");

    EXPECT_TRUE(contains(r.out, "✅ All 3 finished sessions removed successfully!\n")) << r.out;
    for (size_t i = 0; i < hostile.names.size(); ++i) {
      // The row: session, branch, reason.
      const std::string row = "  hostile" + std::to_string(i) + "  " + hostile.names[i] + " ";
      size_t at = r.out.find(row);
      ASSERT_NE(at, std::string::npos) << r.out;
      std::string rest = r.out.substr(at + row.size(), r.out.find('\n', at) - at - row.size());
      EXPECT_EQ(rest.substr(rest.find_first_not_of(' ')), squash ? "squash-merged" : "merged");
      EXPECT_FALSE(fs::exists(paths[i]));
      EXPECT_FALSE(hasBranch(env, repo, hostile.names[i]));
    }
    EXPECT_FALSE(fs::exists(hostile.marker));
  }
}

// git takes such a name for a commit, never for a branch, when it adds a worktree:
// checkout refuses it instead of making a session without a branch.
TEST(HostileNames, CheckoutRefusesTheBranch) {
  Hostile hostile;
  TestEnv env;
  Repo repo(env);
  for (const std::string& name : hostile.names) {
    SCOPED_TRACE(name);
    repo.Git({"update-ref", "refs/heads/" + name, "HEAD"});

    auto r = env.Tandrel({"checkout", "--", name}, repo.path());

    EXPECT_EQ(r.out, "✗ cannot check out a branch whose name begins with '-': " + name + "\n");
  }
  EXPECT_EQ(testing_support::ListWorktrees(repo).size(), 1u);
  EXPECT_FALSE(fs::exists(hostile.marker));
}

}  // namespace
