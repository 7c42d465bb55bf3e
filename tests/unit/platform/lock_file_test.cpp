// Lock files: taken when free, waited for while their process runs, taken over once it
// is gone, and never held by two processes at once, even when several take over one
// left behind at the same moment.
#include "platform/lock_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include "support/harness.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The id of a process that has ended and been reaped.
long goneProcess() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(LockFile, TakenWhenFreeOrLeftBehindWaitedForWhileItsProcessRuns) {
  const std::string self = std::to_string(::getpid()) + "\n";
  // A process that runs throughout: the test's parent.
  const long running = ::getppid();
  struct Case {
    const char* name;
    std::optional<std::string> existing;  // the lock file's content before; none: no file
    bool taken;
  };
  const Case cases[] = {
      {"free", std::nullopt, true},
      {"its process is gone", std::to_string(goneProcess()) + "\n", true},
      {"names this very process, left by an earlier one of the same id", self, true},
      {"names no process (its maker died while writing it)", "", true},
      {"its process runs", std::to_string(running) + "\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "tandrel.lock";
    if (c.existing) WriteFile(path, *c.existing);
    {
      platform::LockAttempt attempt = platform::TakeLockFile(path, 300ms);
      ASSERT_FALSE(attempt.error) << attempt.error->Message();
      ASSERT_EQ(attempt.Lock.has_value(), c.taken);
      if (c.taken) {
        EXPECT_EQ(ReadFile(path), self);
      } else {
        EXPECT_EQ(attempt.HolderPid, running);
        EXPECT_EQ(ReadFile(path), *c.existing);
      }
    }
    // Let go: a lock taken is gone, another's stays.
    EXPECT_EQ(std::filesystem::exists(path), !c.taken);
  }
}

TEST(LockFile, AFolderThatCannotTakeItIsAFailure) {
  TempDir dir;
  platform::LockAttempt attempt = platform::TakeLockFile(dir / "missing/tandrel.lock", 300ms);
  ASSERT_TRUE(attempt.error);
  EXPECT_FALSE(attempt.Lock);
  EXPECT_NE(attempt.error->Message().find("missing/tandrel.lock"), std::string::npos) << attempt.error->Message();
}

// Every holder leaves the lock behind as a killed process would: naming a process that
// is gone. So each taking is a takeover, tried by several processes at once (they start
// together and retry at the same pace); the log of the holders' entries and exits must
// never show two inside at once.
TEST(LockFile, TakeoversNeverLetTwoHoldIt) {
  TempDir dir;
  const std::string path = dir / "tandrel.lock";
  const std::string log = dir / "log";
  const std::string start = dir / "start";
  const std::string gone = std::to_string(goneProcess()) + "\n";
  WriteFile(path, gone);
  constexpr int kProcesses = 6;
  constexpr int kRounds = 25;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      while (!std::filesystem::exists(start)) ::usleep(100);
      int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      const std::string me = std::to_string(::getpid());
      for (int round = 0; round < kRounds; ++round) {
        platform::LockAttempt attempt = platform::TakeLockFile(path, 60s);
        if (!attempt.Lock) ::_exit(2);
        std::string in = "in " + me + "\n", out = "out " + me + "\n";
        if (::write(fd, in.data(), in.size()) < 0) ::_exit(3);
        ::usleep(2000);
        if (::write(fd, out.data(), out.size()) < 0) ::_exit(3);
        // Left behind: under the guard, as makers write, so no taker reads it half-written.
        {
          errors::Result<platform::SystemFileLock> guard = platform::SystemFileLock::Take(path + ".guard");
          if (!platform::WriteWholeFile(path, gone, 0644).ok()) ::_exit(4);
        }
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  WriteFile(start, "");
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::istringstream lines(ReadFile(log));
  std::string word, pid, inside;
  int entries = 0;
  while (lines >> word >> pid) {
    if (word == "in") {
      ASSERT_EQ(inside, "") << pid << " entered while " << inside << " held the lock";
      inside = pid;
      ++entries;
    } else {
      ASSERT_EQ(inside, pid);
      inside.clear();
    }
  }
  EXPECT_EQ(entries, kProcesses * kRounds);
}

}  // namespace
