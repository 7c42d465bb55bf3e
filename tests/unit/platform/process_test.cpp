// The process runner: exit and signal texts, output modes, folders, empty stdin, and
// nothing of ours leaking into the child.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "support/harness.h"
#include "support/scoped_env.h"

namespace {

using platform::OutputMode;
using platform::RunProcess;
using testing_support::TempDir;

// Hands the script to sh -c as one argument, so a test picks the child's output, exit status or
// signal in a line of shell. Tests of argument passing and of the program search call RunProcess
// directly, since a shell in between would hide what they check.
platform::ProcessResult sh(const std::string& script, OutputMode mode = OutputMode::Combined,
                           const std::string& dir = "") {
  return RunProcess("sh", {"-c", script}, dir, mode);
}

TEST(RunProcess, OutputModes) {
  const std::string script = "echo out; echo err >&2";
  struct Case {
    OutputMode mode;
    const char* output;
  };
  const Case cases[] = {
      {OutputMode::Combined, "out\nerr\n"},
      {OutputMode::Stdout, "out\n"},
      {OutputMode::Silent, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    platform::ProcessResult r = sh(script, c.mode);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.errorOutput, "");
  }
}

TEST(RunProcess, SeparateModeKeepsTheStreamsApart) {
  platform::ProcessResult r = sh("echo out; echo err >&2; exit 4", OutputMode::Separate);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message(), "exit status 4");
  EXPECT_EQ(r.output, "out\n");
  EXPECT_EQ(r.errorOutput, "err\n");
  // More than a pipe holds on the stream read second: both are drained as they come.
  r = sh("head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero; echo", OutputMode::Separate);
  // Each stream gets 300000 zero bytes, well above the usual 64 KiB of a Linux pipe, and echo adds
  // the newline that makes stdout 300001. The child fills stderr first, so reading stdout to its
  // end before stderr would leave both sides waiting.
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.output.size(), 300001u);
  EXPECT_EQ(r.errorOutput.size(), 300000u);
}

TEST(RunProcess, FailureKeepsOutputAndSaysTheExitStatus) {
  platform::ProcessResult r = sh("echo partial; echo why >&2; exit 3");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message(), "exit status 3");
  EXPECT_EQ(r.output, "partial\nwhy\n");
}

TEST(RunProcess, KilledBySignalIsAFailure) {
  // $$ is the shell's own id, so the direct child dies by the signal instead of exiting with a
  // status.
  platform::ProcessResult r = sh("kill -KILL $$");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message(), "signal: killed");
  r = sh("kill -TERM $$");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message(), "signal: terminated");
}

TEST(RunProcess, ProgramNotOnPath) {
  platform::ProcessResult r = RunProcess("tandrel-no-such-program", {}, "", OutputMode::Combined);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message(), "exec: \"tandrel-no-such-program\": executable file not found in $PATH");
  EXPECT_EQ(r.output, "");
}

TEST(RunProcess, RunsInTheGivenFolder) {
  TempDir dir;
  // -P prints the folder with symbolic links resolved, so the comparison below holds only if
  // dir.path() has none in it.
  platform::ProcessResult r = RunProcess("pwd", {"-P"}, dir.path(), OutputMode::Stdout);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.output, dir.path() + "\n");

  r = RunProcess("pwd", {}, dir / "missing", OutputMode::Combined);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message(), "chdir " + (dir / "missing") + ": no such file or directory");
}

// The child enters its folder before its program starts: a folder it cannot enter fails
// the run in every mode, and the program never runs in our own folder instead.
TEST(RunProcess, AFolderThatCannotBeEnteredFailsTheRunBeforeTheProgramStarts) {
  TempDir ours, other;
  testing_support::WriteFile(other / "a-file", "");
  struct Case {
    std::string dir;
    std::string message;
  };
  const Case cases[] = {
      {other / "missing", "chdir " + (other / "missing") + ": no such file or directory"},
      {other / "a-file", "chdir " + (other / "a-file") + ": not a directory"},
  };
  // The member before is initialized ahead of the constructor's body, so it holds the old folder
  // when the body changes it. The destructor goes back, also when an ASSERT returns from the test
  // early.
  struct InOurFolder {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InOurFolder(const std::string& dir) { std::filesystem::current_path(dir); }
    ~InOurFolder() { std::filesystem::current_path(before); }
  };
  // Optional so that reset() can go back before the final checks. Declared after the two folders,
  // it is also destroyed before them on an early return.
  std::optional<InOurFolder> inOurs(std::in_place, ours.path());
  for (const Case& c : cases) {
    for (OutputMode mode : {OutputMode::Combined, OutputMode::Silent, OutputMode::Interactive}) {
      SCOPED_TRACE(c.dir + " in mode " + std::to_string(static_cast<int>(mode)));
      // The file name is relative, so a script that ran after all would leave "ran" in whichever
      // folder it started in.
      platform::ProcessResult r = sh("echo ran > ran", mode, c.dir);
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error->Message(), c.message);
      EXPECT_EQ(r.shellStatus, 1);
      EXPECT_EQ(r.output, "");
    }
  }
  inOurs.reset();
  EXPECT_FALSE(std::filesystem::exists(ours / "ran"));
  EXPECT_FALSE(std::filesystem::exists(other / "ran"));
}

TEST(RunProcess, ArgumentsAreNotInterpretedByAShell) {
  // printf repeats its format for each argument, so the bars show where each word ends: the empty
  // last word appears as the second bar in a row.
  platform::ProcessResult r = RunProcess("printf", {"%s|", "a b", "$HOME", "'q'", ""}, "", OutputMode::Stdout);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.output, "a b|$HOME|'q'||");
}

TEST(RunProcess, StandardInputIsEmpty) {
  // Would wait for the terminal if stdin were inherited.
  platform::ProcessResult r = RunProcess("cat", {}, "", OutputMode::Combined);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.output, "");
}

TEST(RunProcess, NoDescriptorLeaksIntoTheChild) {
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc";
  int inheritable = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  // A failed open gives -1, and 0 to 2 are the child's standard streams, which the probe must not
  // count as leaks.
  ASSERT_GE(inheritable, 3);
  for (OutputMode mode : {OutputMode::Combined, OutputMode::Stdout, OutputMode::Silent, OutputMode::Terminal}) {
    // The shell lists its descriptors without opening any of its own.
    platform::ProcessResult r =
        sh("for fd in 3 4 5 6 7 8 9 " + std::to_string(inheritable) +
               "; do [ -e /proc/$$/fd/$fd ] && echo \"open $fd\" >&2 && exit 1; done; exit 0",
           mode);
    // The probe exits 1 at the first open descriptor it finds. Its closing "exit 0" is needed
    // because a loop that ends on a failed test would itself give status 1.
    EXPECT_TRUE(r.ok()) << r.output;
  }
  ::close(inheritable);
}

TEST(RunProcess, RelativePathEntriesAreNotSearched) {
  TempDir dir;
  testing_support::WriteFile(dir / "planted", "#!/bin/sh\necho planted\n", 0755);
  testing_support::ScopedEnv vars;
  vars.Set("PATH", ".:" + std::string(std::getenv("PATH")));
  TempDir other;
  std::string before = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path());
  std::string found = platform::LookPath("planted");
  platform::ProcessResult fromPath = RunProcess("planted", {}, "", OutputMode::Combined);
  // Named with a folder, a program is taken from our folder even when the child starts elsewhere.
  platform::ProcessResult named = RunProcess("./planted", {}, other.path(), OutputMode::Combined);
  // Restored before the first assertion, since a failing ASSERT returns from the test and would
  // leave later tests in this folder.
  std::filesystem::current_path(before);

  EXPECT_EQ(found, "");
  ASSERT_FALSE(fromPath.ok());
  EXPECT_EQ(fromPath.output, "");
  // gtest evaluates the streamed message only on failure, so error is not dereferenced when the
  // run succeeded.
  EXPECT_TRUE(named.ok()) << named.error->Message();
  EXPECT_EQ(named.output, "planted\n");
}

}  // namespace
