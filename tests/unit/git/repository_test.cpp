// Repository queries against a real git: the main folder from every kind of place,
// branch and change queries, commit counts, and exactly which git runs they make.
#include "git/repository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/fixtures.h"

namespace {

using testing_support::GitRecorder;

using RepositoryTest = testing_support::InProcessRepoTest;

// What git says when asked about a folder outside any repository.
const std::string kNotARepository = "fatal: not a git repository (or any of the parent directories): .git";

// The common folder and the toplevel come from one run, at the top and from a linked
// worktree alike.
TEST_F(RepositoryTest, MainRepoPathIsOneRun) {
  std::string wt = scratch / "linked";
  repo.Git({"worktree", "add", "-q", "-b", "side", wt});
  for (const std::string& dir : {repo.path(), wt}) {
    SCOPED_TRACE(dir);
    GitRecorder git;
    auto got = git::GetMainRepoPath(dir);
    ASSERT_TRUE(got.ok()) << got.error().Message();
    EXPECT_EQ(*got, repo.path());
    EXPECT_EQ(git.Take(), (std::vector<std::string>{"rev-parse --git-common-dir --show-toplevel"}));
  }
}

// A folder's name may end in a blank: the path is git's exact bytes, only the line break
// taken off.
TEST_F(RepositoryTest, MainRepoPathKeepsTrailingBlanks) {
  std::string trail = scratch / "trail ";
  env.Git(scratch.path(), {"init", "-q", trail});
  env.Git(trail, {"commit", "-q", "--allow-empty", "-m", "init"});
  std::string wt = scratch / " linked ";
  env.Git(trail, {"worktree", "add", "-q", "-b", "side", wt});
  for (const std::string& dir : {trail, wt}) {
    SCOPED_TRACE("[" + dir + "]");
    EXPECT_EQ(git::GetMainRepoPath(dir).value(), trail);
  }
}

// Whether git works in a folder: outside any repository, inside one, or inside one that
// another user owns, which git refuses until safe.directory names it.
TEST_F(RepositoryTest, RepositoryAccess) {
  std::string sub = repo.path() + "/src";
  std::filesystem::create_directories(sub);
  EXPECT_EQ(git::CheckRepositoryAccess(scratch.path()).State, git::RepositoryAccess::Outside);
  for (const std::string& dir : {repo.path(), sub}) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(git::CheckRepositoryAccess(dir).State, git::RepositoryAccess::Inside);
    testing_support::ScopedEnv vars;
    // git's own switch for its tests of this check: every repository counts as another user's.
    vars.Set("GIT_TEST_ASSUME_DIFFERENT_OWNER", "1");
    git::RepositoryAccess access = git::CheckRepositoryAccess(dir);
    EXPECT_EQ(access.State, git::RepositoryAccess::Refused);
    EXPECT_EQ(access.Reason, "fatal: detected dubious ownership in repository at '" + repo.path() +
                                 "'\nTo add an exception for this directory, call:\n\n"
                                 "\tgit config --global --add safe.directory " + repo.path());
    // Named in safe.directory, it is the user's again.
    vars.Set("GIT_CONFIG_COUNT", "1");
    vars.Set("GIT_CONFIG_KEY_0", "safe.directory");
    vars.Set("GIT_CONFIG_VALUE_0", repo.path());
    EXPECT_EQ(git::CheckRepositoryAccess(dir).State, git::RepositoryAccess::Inside);
  }
}

TEST_F(RepositoryTest, MainRepoPathFromASubfolderIsRelativeUntilResolved) {
  std::string sub = repo.path() + "/a/b";
  std::filesystem::create_directories(sub);
  auto lexical = git::GetMainRepoPath(sub);
  ASSERT_TRUE(lexical.ok());
  EXPECT_EQ(*lexical, "../..");
  auto resolved = git::ResolveMainRepoPath(sub);
  ASSERT_TRUE(resolved.ok());
  EXPECT_EQ(*resolved, repo.path());
  // Absolute answers are left alone.
  resolved = git::ResolveMainRepoPath(repo.path());
  ASSERT_TRUE(resolved.ok());
  EXPECT_EQ(*resolved, repo.path());
}

TEST_F(RepositoryTest, MainRepoPathOfABareRepositorysWorktree) {
  std::string bare = scratch / "proj.git";
  env.Git(scratch.path(), {"clone", "-q", "--bare", repo.path(), bare});
  std::string wt = scratch / "wt";
  env.Git(bare, {"worktree", "add", "-q", wt, "main"});
  auto got = git::GetMainRepoPath(wt);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, scratch.path());
}

TEST_F(RepositoryTest, CommonFolderNotNamedDotGitFallsBackToTheToplevel) {
  std::string bare = scratch / "plain";
  env.Git(scratch.path(), {"clone", "-q", "--bare", repo.path(), bare});
  std::string wt = scratch / "wt";
  env.Git(bare, {"worktree", "add", "-q", wt, "main"});
  auto got = git::GetMainRepoPath(wt);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, wt);
  // In the bare repository itself there is no toplevel: that run's error comes back.
  got = git::GetMainRepoPath(bare);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "exit status 128: fatal: this operation must be run in a work tree");
}

TEST_F(RepositoryTest, OutsideARepository) {
  GitRecorder git;
  auto main = git::GetMainRepoPath(scratch.path());
  ASSERT_FALSE(main.ok());
  // git's own reason follows the exit status; the run's error stays the cause.
  const std::string notARepository = "exit status 128: fatal: not a git repository (or any of the parent directories): .git";
  EXPECT_EQ(main.error().Message(), notARepository);
  ASSERT_NE(main.error().Cause(), nullptr);
  EXPECT_EQ(main.error().Cause()->Message(), "exit status 128");
  auto branch = git::GetCurrentBranch(scratch.path());
  ASSERT_FALSE(branch.ok());
  EXPECT_EQ(branch.error().Message(), notARepository);
  EXPECT_FALSE(git::HasUncommittedChanges(scratch.path()));
  EXPECT_FALSE(git::IsGitRepository(scratch.path()));
  auto diff = git::GetCommitCountDifference(scratch.path(), "main");
  ASSERT_FALSE(diff.ok());
  EXPECT_EQ(diff.error().Message(), notARepository);
  EXPECT_EQ(git.Take(), (std::vector<std::string>{"rev-parse --git-common-dir --show-toplevel", "branch --show-current",
                                                  "--no-optional-locks status --porcelain", "rev-parse --git-dir",
                                                  "rev-list --left-right --count --end-of-options refs/heads/main...HEAD --"}));
}

TEST_F(RepositoryTest, IsGitRepository) {
  GitRecorder git;
  EXPECT_TRUE(git::IsGitRepository(repo.path()));
  // A file or folder named .git is enough; git is not asked.
  testing_support::WriteFile(scratch / "file/.git", "gitdir: nowhere\n");
  EXPECT_TRUE(git::IsGitRepository(scratch / "file"));
  EXPECT_EQ(git.Take(), std::vector<std::string>{});
  // Below the top there is no .git entry: git answers.
  std::filesystem::create_directories(repo.path() + "/sub");
  EXPECT_TRUE(git::IsGitRepository(repo.path() + "/sub"));
  EXPECT_EQ(git.Take(), (std::vector<std::string>{"rev-parse --git-dir"}));
}

TEST_F(RepositoryTest, CurrentBranchAndChanges) {
  auto branch = git::GetCurrentBranch(repo.path());
  ASSERT_TRUE(branch.ok());
  EXPECT_EQ(*branch, "main");
  EXPECT_FALSE(git::HasUncommittedChanges(repo.path()));
  repo.Write("new.txt", "untracked\n");
  EXPECT_TRUE(git::HasUncommittedChanges(repo.path()));

  repo.Git({"checkout", "-q", "--detach"});
  branch = git::GetCurrentBranch(repo.path());
  ASSERT_TRUE(branch.ok());
  EXPECT_EQ(*branch, "");
}

TEST_F(RepositoryTest, CommitCountDifference) {
  repo.Git({"branch", "start"});
  repo.Git({"branch", "base"});
  for (int i = 0; i < 5; ++i) {
    repo.Write("base.txt", std::to_string(i));
    repo.Commit("base " + std::to_string(i));
  }
  repo.Git({"branch", "-f", "tip", "main"});
  repo.Git({"checkout", "-q", "base"});
  // HEAD (base) is 5 behind tip; give it 3 of its own.
  for (int i = 0; i < 3; ++i) {
    repo.Write("side.txt", std::to_string(i));
    repo.Commit("side " + std::to_string(i));
  }
  GitRecorder git;
  auto diff = git::GetCommitCountDifference(repo.path(), "tip");
  ASSERT_TRUE(diff.ok());
  EXPECT_EQ(*diff, -2);
  EXPECT_EQ(git.Take(), (std::vector<std::string>{
                            "rev-list --left-right --count --end-of-options refs/heads/tip...HEAD --"}));

  diff = git::GetCommitCountDifference(repo.path(), "start");
  ASSERT_TRUE(diff.ok());
  EXPECT_EQ(*diff, 3);
  // HEAD is the very commit of the base branch.
  diff = git::GetCommitCountDifference(repo.path(), "base");
  ASSERT_TRUE(diff.ok());
  EXPECT_EQ(*diff, 0);

  diff = git::GetCommitCountDifference(repo.path(), "no-such-branch");
  ASSERT_FALSE(diff.ok());
  EXPECT_EQ(diff.error().Message(), "exit status 128: fatal: bad revision 'refs/heads/no-such-branch...HEAD'");
  EXPECT_EQ(git.Take().size(), 3u);  // one run each
}

// "status --porcelain=v2 -z --branch": the header fields, then any entry means changes.
TEST(ParseTrackedStatus, Cases) {
  using namespace std::string_view_literals;
  struct Case {
    const char* name;
    std::string_view output;
    git::TrackedStatus want;
    bool detachedOrNamedSo;
  };
  const Case cases[] = {
      {"clean", "# branch.oid 1111\0# branch.head main\0"sv, {"main", "1111", false}, false},
      {"an edited file", "# branch.oid 1111\0# branch.head main\0001 .M N... 100644 100644 100644 a b x.txt\0"sv,
       {"main", "1111", true}, false},
      // A renamed entry's second path may look like anything, a header included.
      {"a rename", "# branch.oid 1\0# branch.head b\0002 R. N... 100644 100644 100644 a b R100 new\0# old\0"sv,
       {"b", "1", true}, false},
      {"a branch without commits", "# branch.oid (initial)\0# branch.head main\0"sv, {"main", "", false}, false},
      {"detached, or a branch named so", "# branch.oid 2222\0# branch.head (detached)\0"sv, {"", "2222", false},
       true},
      {"upstream lines say nothing we use",
       "# branch.oid 3\0# branch.head x\0# branch.upstream origin/x\0# branch.ab +1 -2\0"sv, {"x", "3", false},
       false},
      {"empty output", ""sv, {"", "", false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool detached = false;
    EXPECT_EQ(git::ParseTrackedStatus(c.output, detached), c.want);
    EXPECT_EQ(detached, c.detachedOrNamedSo);
  }
}

// A branch may be called "(detached)": only then is git asked a second time.
TEST_F(RepositoryTest, TrackedStatusOfABranchNamedLikeADetachedHead) {
  repo.Git({"checkout", "-q", "-b", "(detached)"});
  GitRecorder git;
  auto status = git::GetTrackedStatus(repo.path());
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status->Branch, "(detached)");
  EXPECT_EQ(git.Take().size(), 2u);
  repo.Git({"checkout", "-q", "--detach"});
  status = git::GetTrackedStatus(repo.path());
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status->Branch, "");
  EXPECT_EQ(status->Commit, repo.Git({"rev-parse", "HEAD"}));
  repo.Write("README.md", "edited\n");
  status = git::GetTrackedStatus(repo.path());
  ASSERT_TRUE(status.ok());
  EXPECT_TRUE(status->HasTrackedChanges);
}

TEST(ParseGitPaths, EachPathEndsWithItsName) {
  const std::vector<std::string_view> names = {"rebase-merge", "MERGE_HEAD"};
  EXPECT_EQ(git::ParseGitPaths(".git/rebase-merge\n.git/MERGE_HEAD\n", names),
            (std::vector<std::string>{".git/rebase-merge", ".git/MERGE_HEAD"}));
  // A line break inside a folder's name does not split a path.
  EXPECT_EQ(git::ParseGitPaths("/a\nb/.git/worktrees/x/rebase-merge\n/a\nb/.git/worktrees/x/MERGE_HEAD\n", names),
            (std::vector<std::string>{"/a\nb/.git/worktrees/x/rebase-merge", "/a\nb/.git/worktrees/x/MERGE_HEAD"}));
  EXPECT_TRUE(git::ParseGitPaths(".git/rebase-merge\n", names).empty());
  EXPECT_TRUE(git::ParseGitPaths("", names).empty());
}

TEST(ParseNameStatus, Entries) {
  using git::TreeChange;
  using namespace std::string_view_literals;
  EXPECT_EQ(git::ParseNameStatus("A\0new file\0D\0gone\0M\0a\nb\0"sv),
            (std::vector<TreeChange>{{'A', "new file"}, {'D', "gone"}, {'M', "a\nb"}}));
  EXPECT_TRUE(git::ParseNameStatus("").empty());
}

// Each unfinished git command, left the way a user leaves it, and nothing once it is done.
TEST_F(RepositoryTest, OperationInProgress) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> leave;  // git runs in the repository; the last fails
    git::Operation want;
    std::vector<std::string> finish;
  };
  // topic and main change the same line.
  repo.Git({"checkout", "-q", "-b", "topic"});
  repo.Write("README.md", "topic\n");
  repo.Commit("topic edit");
  repo.Git({"checkout", "-q", "main"});
  repo.Write("README.md", "main\n");
  repo.Commit("main edit");
  std::string patch = scratch / "topic.patch";
  testing_support::WriteFile(patch, repo.Git({"format-patch", "-1", "--stdout", "topic"}) + "\n");
  const Case cases[] = {
      {"merge", {{"merge", "topic"}}, git::Operation::Merge, {"merge", "--abort"}},
      {"cherry-pick", {{"cherry-pick", "topic"}}, git::Operation::CherryPick, {"cherry-pick", "--abort"}},
      {"revert", {{"revert", "--no-edit", "HEAD~1"}}, git::Operation::Revert, {"revert", "--abort"}},
      {"rebase", {{"checkout", "-q", "topic"}, {"rebase", "main"}}, git::Operation::Rebase, {"rebase", "--abort"}},
      {"older rebase", {{"checkout", "-q", "topic"}, {"rebase", "--apply", "main"}}, git::Operation::Rebase,
       {"rebase", "--abort"}},
      {"am", {{"am", "-3", patch}}, git::Operation::Am, {"am", "--abort"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < c.leave.size(); ++i) {
      std::vector<std::string> argv{"git"};
      argv.insert(argv.end(), c.leave[i].begin(), c.leave[i].end());
      auto r = env.Run(argv, repo.path());
      EXPECT_EQ(r.status != 0, i + 1 == c.leave.size()) << r.out << r.err;
    }
    auto op = git::GetOperationInProgress(repo.path());
    ASSERT_TRUE(op.ok()) << op.error().Message();
    EXPECT_EQ(*op, c.want);
    // Also asked from a subfolder, whose git paths come relative to it.
    std::filesystem::create_directories(repo.path() + "/sub");
    op = git::GetOperationInProgress(repo.path() + "/sub");
    ASSERT_TRUE(op.ok());
    EXPECT_EQ(*op, c.want);

    repo.Git(c.finish);
    repo.Git({"checkout", "-q", "main"});
    op = git::GetOperationInProgress(repo.path());
    ASSERT_TRUE(op.ok());
    EXPECT_EQ(*op, git::Operation::None);
  }
  // A failed read says why, in git's words.
  auto outside = git::GetOperationInProgress(scratch.path());
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error().Message(), "exit status 128: " + kNotARepository);
  auto unmerged = git::HasUnmergedEntries(scratch.path());
  ASSERT_FALSE(unmerged.ok());
  EXPECT_EQ(unmerged.error().Message(), "exit status 128: " + kNotARepository);
}

// What a checkout of `topic` would overwrite in main's folder: only what git does not track.
TEST_F(RepositoryTest, UntrackedInTheWay) {
  repo.Write(".gitignore", "*.env\nbuild/\ncache\n");
  repo.Write("docs/guide.md", "tracked folder\n");
  repo.Write("tool", "tracked file\n");
  repo.Commit("layout");
  repo.Git({"checkout", "-q", "-b", "topic"});
  repo.Write("local.env", "example\n");          // an ignored file main's folder also has
  repo.Write("build/out.txt", "example\n");      // inside an ignored folder
  repo.Write("cache/index", "example\n");        // where main's folder has an ignored file
  repo.Write("fresh.txt", "new\n");              // nothing in main's folder
  repo.Git({"rm", "-q", "-r", "docs", "tool"});
  repo.Write("docs", "now a file\n");            // a tracked folder becomes a file
  repo.Write("tool/run.sh", "now a folder\n");   // a tracked file becomes a folder
  repo.Git({"add", "-f", "."});
  repo.Git({"commit", "-q", "-m", "topic layout"});
  repo.Git({"checkout", "-q", "main"});

  auto none = git::UntrackedInTheWay(repo.path(), "refs/heads/topic");
  ASSERT_TRUE(none.ok()) << none.error().Message();
  EXPECT_EQ(*none, std::vector<std::string>{});

  repo.Write("local.env", "SECRET=mine\n");
  repo.Write("build/out.txt", "my build\n");
  repo.Write("build/other.txt", "another\n");
  repo.Write("cache", "my cache\n");
  auto found = git::UntrackedInTheWay(repo.path(), "refs/heads/topic");
  ASSERT_TRUE(found.ok());
  std::vector<std::string> sorted = *found;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"build/out.txt", "cache", "local.env"}));

  auto missing = git::UntrackedInTheWay(repo.path(), "refs/heads/no-such-branch");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Message(), "exit status 128: fatal: bad revision 'refs/heads/no-such-branch'");
}

}  // namespace
