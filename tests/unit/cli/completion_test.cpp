// The completion request with an argument-value hook, over the program's own tree.
#include <gtest/gtest.h>

#include "cli/command.h"
#include "cmd/commands.h"

namespace {

// Puts a recording hook in place of one command's CompleteArgs, sends a "__complete" request
// through the real parser and compares the captured output. Each request gets a new tree, while
// the Hook belongs to the test and can gather calls over several requests.
struct Hook {
  int calls = 0;
  std::vector<std::string> args;
  std::string toComplete;
};

std::string complete(const std::string& command, const std::vector<std::string>& words, Hook& hook) {
  auto root = cmd::NewRootCmd();
  root->FindChild(command)->CompleteArgs = [&hook](const std::vector<std::string>& args, const std::string& typed) {
    ++hook.calls;
    hook.args = args;
    hook.toComplete = typed;
    // The hook ignores the typed prefix and returns all three values, so any filtering seen in the
    // output was done by the caller. A tab parts a value from its description.
    return std::vector<std::string>{"feature-a\tfeature/a", "feature-b", "main"};
  };
  std::vector<std::string> args = {"__complete"};
  args.insert(args.end(), words.begin(), words.end());
  testing::internal::CaptureStdout();
  cli::Execute(*root, args);
  return testing::internal::GetCapturedStdout();
}

TEST(CompletionHook, OffersTheValuesThatMatchTheTypedPrefix) {
  Hook hook;
  EXPECT_EQ(complete("switch", {"switch", "fe"}, hook), "feature-a\tfeature/a\nfeature-b\n:4\n");
  EXPECT_EQ(hook.calls, 1);
  EXPECT_EQ(hook.args, std::vector<std::string>{});
  EXPECT_EQ(hook.toComplete, "fe");

  Hook all;
  EXPECT_EQ(complete("switch", {"switch", ""}, all), "feature-a\tfeature/a\nfeature-b\nmain\n:4\n");
}

TEST(CompletionHook, GetsThePositionalWordsWithoutFlags) {
  Hook hook;
  EXPECT_EQ(complete("work", {"--all", "work", "make", "-x", "m"}, hook), "main\n:4\n");
  // Of the words before "m", the flags --all and -x and the command's own name are dropped, which
  // leaves "make".
  EXPECT_EQ(hook.args, std::vector<std::string>{"make"});
  EXPECT_EQ(hook.toComplete, "m");
}

TEST(CompletionHook, NotAskedOnceTheArgumentRuleIsMet) {
  Hook hook;
  EXPECT_EQ(complete("switch", {"switch", "feature-a", ""}, hook), ":4\n");
  EXPECT_EQ(complete("cleanup", {"cleanup", "--all", "x", "m"}, hook), ":4\n");
  // One Hook served both requests, so zero covers both.
  EXPECT_EQ(hook.calls, 0);
  // Flags are still offered.
  EXPECT_EQ(complete("switch", {"switch", "feature-a", "--h"}, hook), "--help\thelp for switch\n:4\n");
}

}  // namespace
