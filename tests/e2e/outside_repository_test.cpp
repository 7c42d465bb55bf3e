// Commands that work on a repository, run where git finds none: one line that says so,
// before any question is asked or anything is made. (switch, list, cleanup and rebase
// are checked beside their other cases.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

using testing_support::TempDir;
using testing_support::TestEnv;

TEST(OutsideARepository, SaysSoBeforeAskingOrMakingAnything) {
  TestEnv env;
  TempDir plain;
  const std::vector<std::vector<std::string>> commands = {
      {},  // create: no description is asked for
      {"checkout", "feature/x"},
      {"work", "--", "true"},
      {"fanout"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args.empty() ? "create" : args[0]);
    auto r = env.Tandrel(args, plain.path(), "add login\nyes\n");
    EXPECT_EQ(r.out, "✗ Not in a git repository\n");
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_FALSE(std::filesystem::exists(env.home() + "/.tandrel"));
}

// A repository another user owns, which git refuses until safe.directory names it: git's
// reason and its hint, never "not in a git repository", from the top or a subfolder.
TEST(OutsideARepository, OwnedByAnotherUserShowsGitsReasonAndHint) {
  TestEnv env;
  testing_support::Repo repo(env, "shop");
  std::filesystem::create_directories(repo.path() + "/src");
  // git's own switch for its tests of this check: every repository counts as another user's.
  env.Set("GIT_TEST_ASSUME_DIFFERENT_OWNER", "1");
  const std::string refused = "✗ git refuses to work in this repository: fatal: detected dubious ownership in "
                              "repository at '" + repo.path() + "'\n"
                              "  To add an exception for this directory, call:\n"
                              "\n"
                              "  \tgit config --global --add safe.directory " + repo.path() + "\n";
  const std::vector<std::vector<std::string>> commands = {
      {}, {"checkout", "main"}, {"switch", "main"}, {"cleanup", "--all"}, {"rebase"}, {"fanout"},
  };
  for (const std::string& dir : {repo.path(), repo.path() + "/src"}) {
    for (const auto& args : commands) {
      SCOPED_TRACE(dir + ": " + (args.empty() ? "create" : args[0]));
      auto r = env.Tandrel(args, dir, "add login\n\nyes\n");
      EXPECT_EQ(r.out, refused);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(env.home() + "/.tandrel"));
}

}  // namespace
