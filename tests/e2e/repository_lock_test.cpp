// One tandrel at a time changes a repository: a second waits for the first, a lock held
// too long is named with its process, and one left by a process that is gone is taken
// over.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/pty.h"
#include "support/stop_point.h"
#include "support/worktrees.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PtyProcess;
using testing_support::StopPoint;
using testing_support::TandrelBin;
using testing_support::TempDir;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Two cleanups of one session: the second waits while the first removes it, then finds
// nothing left to remove. Nothing is left half-removed and the work is in one stash.
TEST(RepositoryLock, ASecondCleanupWaitsForTheFirst) {
  testing_support::RepoSetup s;
  s.env.Set("NO_COLOR", "1");
  const std::string path = s.NewSession("alpha");
  s.repo.Write("wip.txt", "wip\n", path);
  TempDir bin;
  StopPoint stop;
  testing_support::StopGitAt(s.env, "worktree remove", stop, bin);

  PtyProcess first(s.env, {TandrelBin(), "cleanup", "alpha"}, s.repo.path());
  ASSERT_TRUE(first.WaitFor("(y/N): "));
  first.Write("y\n");
  ASSERT_TRUE(stop.WaitReached());
  PtyProcess second(s.env, {TandrelBin(), "cleanup", "alpha"}, s.repo.path());
  ASSERT_TRUE(second.WaitFor("(y/N): "));
  second.Write("y\n");
  // A while for the second to do what it would do unhindered; it waits instead.
  EXPECT_EQ(second.Wait(1500), -1) << second.Output();
  EXPECT_TRUE(fs::exists(path));
  stop.Release();

  EXPECT_EQ(first.Wait(), 0) << first.Output();
  EXPECT_TRUE(contains(first.Output(), "✓ Cleaned up session: alpha\r\n")) << first.Output();
  EXPECT_EQ(second.Wait(15000), 1) << second.Output();
  EXPECT_TRUE(contains(second.Output(), "✗ Failed to cleanup session: failed to remove worktree: ")) << second.Output();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(testing_support::ListWorktrees(s.repo).size(), 1u);
  EXPECT_EQ(s.repo.Git({"stash", "list", "--format=%s"}), "On feature/alpha: tandrel cleanup of " + path);
  EXPECT_FALSE(fs::exists(s.repo.path() + "/.git/tandrel.lock"));
}

// The id of a process that has ended and been reaped.
long goneProcess() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(RepositoryLock, AHolderThatRunsIsNamedAfterAWhileOneThatIsGoneIsTakenOver) {
  struct Case {
    const char* name;
    long holder;
    bool running;
  };
  // This test program stands for another tandrel that runs.
  const Case cases[] = {{"running", static_cast<long>(::getpid()), true}, {"gone", goneProcess(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::RepoSetup s;
    const std::string path = s.NewSession("alpha");
    const std::string lock = s.repo.path() + "/.git/tandrel.lock";
    testing_support::WriteFile(lock, std::to_string(c.holder) + "\n");

    auto r = s.env.Tandrel({"cleanup", "alpha"}, s.repo.path(), "y\n");
    if (c.running) {
      EXPECT_EQ(r.out, "Delete branch feature/alpha? (y/N): ✗ Failed to cleanup session: another tandrel (pid " +
                           std::to_string(c.holder) +
                           ") is changing this repository; try again when it has finished, or remove " + lock +
                           " if no tandrel runs\n");
      EXPECT_TRUE(fs::exists(path));
      EXPECT_EQ(testing_support::ReadFile(lock), std::to_string(c.holder) + "\n");
    } else {
      EXPECT_EQ(r.out, "Delete branch feature/alpha? (y/N): ✓ Cleaned up session: alpha\n");
      EXPECT_FALSE(fs::exists(path));
      EXPECT_FALSE(fs::exists(lock));
    }
  }
}

}  // namespace
