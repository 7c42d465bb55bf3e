// Flags that take a value: the forms they are given in, the words they take, their
// errors, help, manual page and completion, over a small tree of their own.
#include <gtest/gtest.h>

#include <memory>

#include "cli/command.h"
#include "cli/manpage.h"

namespace {

// What the handler of `run` saw.
struct Seen {
  int calls = 0;
  std::vector<std::string> words;
  std::string session;
  bool sessionGiven = false;
  bool all = false;
  std::string base;
};

// prog [-b <branch>] with `run <command> [args...]` (-s <name>, -a) and a group `group`
// holding `inner`.
std::unique_ptr<cli::Command> tree(Seen& seen) {
  auto root = std::make_unique<cli::Command>();
  root->Use = "prog";
  root->Short = "Do things";
  root->Run = [&seen](cli::Command& c, const std::vector<std::string>& words) {
    ++seen.calls;
    seen.words = words;
    seen.base = c.GetString("base");
  };
  root->AddStringFlag("base", 'b', "branch", "main", "Branch to start from");

  auto run = std::make_unique<cli::Command>();
  run->Use = "run <command> [args...]";
  run->Short = "Run a command";
  run->Args = cli::ArgRule::AtLeast;
  run->ArgCount = 1;
  run->Run = [&seen](cli::Command& c, const std::vector<std::string>& words) {
    ++seen.calls;
    seen.words = words;
    seen.session = c.GetString("session");
    seen.sessionGiven = c.Changed("session");
    seen.all = c.GetBool("all");
  };
  cli::Flag& session = run->AddStringFlag("session", 's', "name", "", "Session to run in");
  session.completeValue = [](const std::vector<std::string>& words, const std::string&) {
    // Tells which positional words it was given.
    std::vector<std::string> values = {"alpha\tfeature/alpha", "beta"};
    for (const std::string& w : words) values.push_back("after-" + w);
    return values;
  };
  run->AddBoolFlag("all", 'a', false, "Everything");
  root->AddCommand(std::move(run));

  auto group = std::make_unique<cli::Command>();
  group->Use = "group";
  group->Short = "A group";
  auto inner = std::make_unique<cli::Command>();
  inner->Use = "inner";
  inner->Short = "Inner one";
  inner->Run = [&seen](cli::Command&, const std::vector<std::string>& words) {
    ++seen.calls;
    seen.words = words;
  };
  group->AddCommand(std::move(inner));
  root->AddCommand(std::move(group));
  return root;
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome execute(cli::Command& root, const std::vector<std::string>& args) {
  Outcome o;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  o.status = cli::Execute(root, args);
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

TEST(ValueFlags, EveryFormSetsTheValue) {
  struct Case {
    std::vector<std::string> args;
    std::string session;
    bool given;
    std::vector<std::string> words;
    bool all = false;
  };
  const Case cases[] = {
      {{"run", "-s", "alpha", "make"}, "alpha", true, {"make"}},
      {{"run", "--session", "alpha", "make"}, "alpha", true, {"make"}},
      {{"run", "--session=alpha", "make"}, "alpha", true, {"make"}},
      {{"run", "-salpha", "make"}, "alpha", true, {"make"}},
      {{"run", "-s=alpha", "make"}, "alpha", true, {"make"}},
      // After the words, and after a boolean in the same group.
      {{"run", "make", "-s", "alpha"}, "alpha", true, {"make"}},
      {{"run", "-as", "alpha", "make"}, "alpha", true, {"make"}, true},
      // The next word is the value whatever it looks like: a flag, "--", a command name.
      {{"run", "-s", "-a", "make"}, "-a", true, {"make"}},
      {{"run", "--session", "--", "make"}, "--", true, {"make"}},
      {{"run", "-s", "run", "make"}, "run", true, {"make"}},
      // The last one given counts; an empty value is a value.
      {{"run", "-s", "alpha", "--session=beta", "make"}, "beta", true, {"make"}},
      {{"run", "--session=", "make"}, "", true, {"make"}},
      {{"run", "-s", "", "make"}, "", true, {"make"}},
      // Not given: the default, and words after "--" are words.
      {{"run", "make"}, "", false, {"make"}},
      {{"run", "--", "make", "-s", "alpha"}, "", false, {"make", "-s", "alpha"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Seen seen;
    auto root = tree(seen);
    Outcome o = execute(*root, c.args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.session, c.session);
    EXPECT_EQ(seen.sessionGiven, c.given);
    EXPECT_EQ(seen.words, c.words);
    EXPECT_EQ(seen.all, c.all);
  }
}

// A value that names a command is the flag's value, not the next step of the walk.
TEST(ValueFlags, AValueIsNeverACommandName) {
  Seen seen;
  auto root = tree(seen);
  Outcome o = execute(*root, {"-b", "run"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.base, "run");
  EXPECT_EQ(seen.words, std::vector<std::string>{});

  Seen defaults;
  auto again = tree(defaults);
  execute(*again, {});
  EXPECT_EQ(defaults.base, "main");
}

TEST(ValueFlags, AMissingValueIsAParserError) {
  const std::string usage =
      "Usage:\n  prog run <command> [args...] [flags]\n\nFlags:\n"
      "  -a, --all              Everything\n"
      "  -h, --help             help for run\n"
      "  -s, --session <name>   Session to run in\n\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"run", "make", "-s"}, "flag needs an argument: 's' in -s"},
      {{"run", "make", "-as"}, "flag needs an argument: 's' in -as"},
      {{"run", "make", "--session"}, "flag needs an argument: --session"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Seen seen;
    auto root = tree(seen);
    Outcome o = execute(*root, c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "Error: " + c.message + "\n" + usage);
    EXPECT_EQ(seen.calls, 0);
  }
}

TEST(ValueFlags, HelpShowsTheValueAndADefault) {
  Seen seen;
  auto root = tree(seen);
  Outcome o = execute(*root, {"--help"});
  EXPECT_EQ(o.out,
            "Do things\n\nUsage:\n  prog [flags]\n  prog [command]\n\nAvailable Commands:\n"
            "  completion  Generate the autocompletion script for the specified shell\n"
            "  group       A group\n"
            "  help        Help about any command\n"
            "  run         Run a command\n\nFlags:\n"
            "  -b, --base <branch>   Branch to start from (default \"main\")\n"
            "  -h, --help            help for prog\n\n"
            "Use \"prog [command] --help\" for more information about a command.\n");
}

TEST(ValueFlags, ManualPageShowsTheValue) {
  Seen seen;
  auto root = tree(seen);
  root->FindChild("run")->AddStringFlag("tag", 0, "text", "", "A tag");
  std::string page = cli::ManPageText(*root, {});
  EXPECT_NE(page.find(".TP\n.BR \\-b \", \" \\-\\-base \" \\fIbranch\\fR\"\nBranch to start from (default "
                      "\\(dqmain\\(dq)\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find(".TP\n.BR \\-\\-tag \" \\fItext\\fR\"\nA tag\n"), std::string::npos) << page;
}

TEST(ValueFlags, CompletionOffersTheFlagsValues) {
  struct Case {
    std::vector<std::string> words;  // after __complete, the last one at the cursor
    std::string offered;
  };
  const Case cases[] = {
      {{"run", "-s", ""}, "alpha\tfeature/alpha\nbeta\n:4\n"},
      {{"run", "--session", "a"}, "alpha\tfeature/alpha\n:4\n"},
      {{"run", "-as", "b"}, "beta\n:4\n"},
      // A value may begin with a dash; the completer gets the positional words so far.
      {{"run", "make", "-s", "-"}, ":4\n"},
      {{"run", "make", "-s", "after"}, "after-make\n:4\n"},
      // Once given, the value is no positional word: the command's words come next.
      {{"run", "-s", "alpha", "-"}, "--all\tEverything\n-a\tEverything\n--help\thelp for run\n-h\thelp for run\n:4\n"},
      {{"run", "-s", "alpha", ""}, ":0\n"},
      // After "--" nothing is a flag.
      {{"run", "--", "-s", ""}, ":0\n"},
      // The flag names themselves.
      {{"run", "--s"}, "--session\tSession to run in\n:4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    Seen seen;
    auto root = tree(seen);
    std::vector<std::string> args = {"__complete"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(execute(*root, args).out, c.offered);
  }
}

}  // namespace
