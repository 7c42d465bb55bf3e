// Setup commands on Windows under Wine: run by the sh.exe found beside git.exe (the
// forwarding fixtures stand in for Git for Windows), in the session's folder with its
// environment; without that sh.exe nothing runs and the setup stops saying why.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/harness.h"
#include "support/sessions.h"

namespace {

using testing_support::BesideTestProgram;
using testing_support::ReadFile;
using testing_support::Repo;
using testing_support::StorePath;
using testing_support::TempDir;
using testing_support::TestEnv;

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct SetupEnv : TestEnv {
  SetupEnv() {
    PrependPath(BesideTestProgram("git-for-windows"));
    Set("TANDREL_SHELL_WRAPPER", "1");
  }
};

class WindowsSetup : public ::testing::Test {
 protected:
  // Must stay declared above repo: members are built in declaration order, and repo's initializer
  // takes env.
  SetupEnv env;
  Repo repo{env, "shop"};
};

TEST_F(WindowsSetup, CommandsRunInTheSessionThroughGitsSh) {
  // The redirect sends the first command's output to made.txt, so only the second prints to the
  // console. ${TANDREL_HANDOFF_FILE-none} gives "none" only when the variable is unset; set but
  // empty, it would give a blank line and fail the match.
  repo.Write(".tandrel.local.yaml",
             "setup:\n  - echo \"$TANDREL_SESSION $TANDREL_PORT\" > made.txt\n  - echo \"${TANDREL_HANDOFF_FILE-none}\"\n");
  auto r = env.Tandrel({}, repo.path(), "Add env\n");
  const std::string session = StorePath(env, "shop", "add-env");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "⚙️  echo \"$TANDREL_SESSION $TANDREL_PORT\" > made.txt\n⚙️  echo "
                              "\"${TANDREL_HANDOFF_FILE-none}\"\nnone\n\ncd " +
                                  session + "\n"))
      << r.out;
  // The relative made.txt landing here shows that the command ran in the session's folder, not in
  // the repo.
  EXPECT_EQ(ReadFile(session + "\\made.txt"), "add-env 19022\n");
}

TEST_F(WindowsSetup, NoShBesideGitStopsTheSetup) {
  TempDir alone;
  const std::string git = alone / "git.exe";
  // Only git.exe is copied, so its new folder holds no sh.exe. TRUE makes the copy fail if the
  // target already exists.
  ASSERT_TRUE(::CopyFileW(fs::path(BesideTestProgram("git-for-windows\\git.exe")).c_str(), fs::path(git).c_str(),
                          TRUE));
  // Runs after the fixture has prepended git-for-windows, so the lone git.exe comes ahead of the
  // one with a shell.
  env.PrependPath(alone.path());
  repo.Write(".tandrel.local.yaml", "setup:\n  - echo hi > made.txt\n");
  auto r = env.Tandrel({}, repo.path(), "No shell\n");
  const std::string session = StorePath(env, "shop", "no-shell");
  // A stopped setup still exits with 0; only the printed warning tells it apart.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "⚠️  Setup stopped: 'echo hi > made.txt' could not run: no shell to run the command: "
                              "no sh.exe beside " +
                                  git + " (it comes with Git for Windows, in its bin or usr\\bin folder)\n"))
      << r.out;
  EXPECT_FALSE(fs::exists(session + "\\made.txt"));
}

}  // namespace
