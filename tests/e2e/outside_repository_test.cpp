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
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_FALSE(std::filesystem::exists(env.home() + "/.tandrel"));
}

}  // namespace
