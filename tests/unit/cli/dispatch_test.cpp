// Which handler runs, with which words and flag values, over the program's own tree.
#include <gtest/gtest.h>

#include <functional>

#include "cli/command.h"
#include "cmd/commands.h"

namespace {

// One handler call as the recorder saw it. The words are copied, so they can still be compared
// after the command tree is gone.
struct Call {
  std::string path;
  std::vector<std::string> args;
  bool all = false;
};

// Replaces every handler below `cmd` with one that records its call.
void recordCalls(cli::Command& cmd, std::vector<Call>& calls) {
  // A command without a handler keeps none; giving it a recorder would make it runnable and change
  // what the parser does with it.
  if (cmd.Run) {
    // The recorder holds a reference to the list, so the list must stay in place until the run is
    // over. It sets no exit status and does none of the real command's work.
    cmd.Run = [&calls](cli::Command& c, const std::vector<std::string>& args) {
      calls.push_back({c.CommandPath(), args, c.GetBool("all")});
    };
  }
  // Only children attached by now are reached; a command added later keeps its own handler and
  // leaves no record.
  for (const auto& child : cmd.Commands()) recordCalls(*child, calls);
}

struct Result {
  int status;
  std::vector<Call> calls;
  std::string out;
  std::string err;
};

// Builds a new tree for each run, so replaced handlers and parsed flags cannot carry over from one
// case to the next.
Result run(const std::vector<std::string>& args, const std::function<void(cli::Command&)>& adjust = {}) {
  auto root = cmd::NewRootCmd();
  Result r;
  recordCalls(*root, r.calls);
  // Must come after recordCalls, which would otherwise overwrite a handler set here. A handler
  // replaced here no longer adds to `calls`.
  if (adjust) adjust(*root);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.status = cli::Execute(*root, args);
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

TEST(Dispatch, HandlerGetsItsPositionalWords) {
  struct Case {
    std::vector<std::string> args;
    std::string path;
    std::vector<std::string> words;
    bool all;
  };
  // When a flag is repeated the last value wins: `--all --all=0` ends as false. After `--` the
  // same text is a word, so `cleanup -- --all` leaves the flag false and passes "--all" on.
  const std::vector<Case> cases = {
      {{}, "tandrel", {}, false},
      {{"create"}, "tandrel create", {}, false},
      {{"create", "my", "feature"}, "tandrel create", {"my", "feature"}, false},
      {{"checkout", "feature/x"}, "tandrel checkout", {"feature/x"}, false},
      // A word naming another command is a plain word once the walk has stopped.
      {{"checkout", "config"}, "tandrel checkout", {"config"}, false},
      {{"work", "--", "npm", "test", "--watch"}, "tandrel work", {"npm", "test", "--watch"}, false},
      {{"work", "make", "-", ""}, "tandrel work", {"make", "-", ""}, false},
      // The session's name is the flag's value, not the command's first word.
      {{"work", "-s", "config", "--", "make", "-j4"}, "tandrel work", {"make", "-j4"}, false},
      {{"work", "make", "--session=alpha"}, "tandrel work", {"make"}, false},
      {{"config", "anything"}, "tandrel config", {"anything"}, false},
      {{"config", "path", "extra"}, "tandrel config path", {"extra"}, false},
      {{"config", "init"}, "tandrel config init", {}, false},
      {{"version", "ignored"}, "tandrel version", {"ignored"}, false},
      // Flags anywhere: before the command, between and after words.
      {{"cleanup", "--all"}, "tandrel cleanup", {}, true},
      {{"--all", "cleanup"}, "tandrel cleanup", {}, true},
      {{"cleanup", "x", "--all=false"}, "tandrel cleanup", {"x"}, false},
      {{"cleanup", "--all", "--all=0"}, "tandrel cleanup", {}, false},
      {{"cleanup", "--all=T"}, "tandrel cleanup", {}, true},
      {{"cleanup", "--all=True", "x"}, "tandrel cleanup", {"x"}, true},
      {{"cleanup", "--", "--all"}, "tandrel cleanup", {"--all"}, false},
      {{"checkout", "-h=false", "b"}, "tandrel checkout", {"b"}, false},
      {{"checkout", "--help=F", "b"}, "tandrel checkout", {"b"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result r = run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Stops the test here unless exactly one call was recorded, as the checks below index the
    // first element.
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].path, c.path);
    EXPECT_EQ(r.calls[0].args, c.words);
    EXPECT_EQ(r.calls[0].all, c.all);
  }
}

TEST(Dispatch, NoHandlerRunsOnParserErrorsOrHelp) {
  // `work npm --watch` belongs here because, without a `--` before it, `--watch` is taken as a
  // flag of work itself.
  const std::vector<std::vector<std::string>> cases = {
      {"my-feature"},     {"checkout"},      {"work", "npm", "--watch"}, {"cleanup", "--all=x"},
      {"checkout", "-h"}, {"help", "list"},  {"help", "nothing"},        {"completion"},
      {"list", "--help"}, {"create", "-hx"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_TRUE(run(args).calls.empty());
  }
}

TEST(Dispatch, HandlerSetsTheExitStatus) {
  // "false" is only a word passed to the replaced handler; no program of that name is started.
  Result r = run({"work", "false"}, [](cli::Command& root) {
    root.FindChild("work")->Run = [](cli::Command& c, const std::vector<std::string>&) { c.SetExitStatus(1); };
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
}

TEST(Dispatch, ParserCommandsAreAttachedAfterVersion) {
  auto root = cmd::NewRootCmd();
  testing::internal::CaptureStdout();
  // The tree is run directly, not through `run`, because its children are read afterwards. The
  // real version handler runs, so its output is captured and dropped.
  cli::Execute(*root, {"version"});
  testing::internal::GetCapturedStdout();
  std::vector<std::string> names;
  for (const auto& c : root->Commands()) names.push_back(c->Name());
  const std::vector<std::string> expected = {"create",  "checkout", "list",  "switch", "work",       "cleanup",
                                             "rebase",  "fanout",   "info",  "config", "pr",         "shell-init",
                                             "version", "setup",    "trust", "help",   "completion", "__complete"};
  // Compares order as well as names, so a command added, removed or moved in the tree needs the
  // same change in this list.
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(root->FindChild("__complete")->Hidden);
}

}  // namespace
