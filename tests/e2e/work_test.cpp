// The work command: a command run in the chosen session, its output and exit status.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/pty.h"

namespace {

using testing_support::PtyProcess;

constexpr const char* kHelp = "↑/↓/j/k: navigate • enter/space: select • q/esc: quit";
constexpr const char* kMoreHelp = "/: filter • pgup/pgdn: page • home/end: first/last";

// A repository "proj" with its main session and one session "alpha" in the store.
class WorkTest : public testing_support::RepoTest {
 protected:
  WorkTest() { alpha = NewSession("alpha"); }

  // The list as drawn without a terminal, cursor on main, and the line break after it.
  static std::string list() {
    return fmt::format("📂 Select session to switch to:\n\n→ main (main)\n  alpha (feature/alpha)\n\n{}\n{}\n", kHelp,
                       kMoreHelp);
  }

  std::string alpha;
};

TEST_F(WorkTest, RunsTheCommandInTheChosenSession) {
  auto r = env.Tandrel({"work", "pwd"}, repo.path(), "j\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, list() + fmt::format("→ Executing in session 'alpha': pwd \n  Location: {}\n\n{}\n", alpha, alpha));
  EXPECT_EQ(r.err, "");
}

TEST_F(WorkTest, WordsAfterTheDashesGoToTheProgram) {
  auto r = env.Tandrel({"work", "--", "sh", "-c", "echo \"$0|$1|$2\" >&2; exit 0", "-j4", "a b"}, repo.path(), "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, list() + fmt::format("→ Executing in session 'main': sh -c echo \"$0|$1|$2\" >&2; exit 0 -j4 a b\n"
                                        "  Location: {}\n\n",
                                        repo.path()));
  EXPECT_EQ(r.err, "-j4|a b|\n");
}

// The rest of standard input after the choice belongs to the command.
TEST_F(WorkTest, TheCommandReadsTheRestOfTheInput) {
  auto r = env.Tandrel({"work", "cat"}, repo.path(), " first line\nsecond\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, list() + fmt::format("→ Executing in session 'main': cat \n  Location: {}\n\nfirst line\nsecond\n",
                                        repo.path()));
}

// Built-in words go to the command interpreter, each word as one word: what they hold is
// text, never script, so nothing in them runs.
TEST_F(WorkTest, BuiltinsRunThroughTheInterpreterWithWordsAsData) {
  struct Case {
    std::vector<std::string> words;
    std::string output;
  } cases[] = {
      {{"echo", "a  b", "$PWD"}, "a  b $PWD\n"},
      {{"echo", "text; touch marker"}, "text; touch marker\n"},
      {{"echo", "$(touch marker)", "`touch marker`", "|", "touch", "marker", "&&", "x"},
       "$(touch marker) `touch marker` | touch marker && x\n"},
      {{"cd", "/"}, ""},
      {{"set", "--", "x", ";", "touch", "marker"}, ""},
      {{"type", "cd"}, "cd is a shell builtin\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    std::vector<std::string> args = {"work", "--"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    auto r = env.Tandrel(args, repo.path(), "\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    size_t at = r.out.find("\n\n", list().size());
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(at + 2), c.output);
    EXPECT_FALSE(std::filesystem::exists(repo.path() + "/marker"));
  }
}

// tandrel ends as a shell would after the command: with its status, 128 + N when signal N
// ended it, 127 when there is no such program, 126 when there is one that cannot run.
TEST_F(WorkTest, AFailingCommandEndsWithItsOwnStatus) {
  const std::string tools = repo.path() + "/tools";
  std::filesystem::create_directories(tools + "/a-folder");
  testing_support::WriteFile(tools + "/not-runnable", "echo never\n", 0644);
  testing_support::WriteFile(tools + "/no-interpreter", "#!/no/such/interpreter\n", 0755);
  env.PrependPath(tools);
  struct Case {
    std::vector<std::string> words;
    std::string message;
    int status;
  } cases[] = {
      {{"sh", "-c", "echo partial; exit 3"}, "partial\n✗ Command execution failed: exit status 3\n", 3},
      {{"sh", "-c", "exit 255"}, "✗ Command execution failed: exit status 255\n", 255},
      {{"sh", "-c", "kill -TERM $$"}, "✗ Command execution failed: signal: terminated\n", 143},
      {{"sh", "-c", "kill -KILL $$"}, "✗ Command execution failed: signal: killed\n", 137},
      {{"no-such-program-xyz"},
       "✗ Command execution failed: exec: \"no-such-program-xyz\": executable file not found in $PATH\n", 127},
      {{"ECHO", "x"}, "✗ Command execution failed: exit status 127\n", 127},  // sh knows echo, not ECHO
      // Grammar words are no commands once they are data.
      {{"for", "i", "in", "1;", "do", "echo", "$i;", "done"}, "✗ Command execution failed: exit status 127\n", 127},
      // There, but not to be run: by its name on PATH, by its path, a folder.
      {{"not-runnable"},
       "✗ Command execution failed: exec: \"not-runnable\": executable file not found in $PATH\n", 126},
      {{tools + "/not-runnable"},
       "✗ Command execution failed: exec: \"" + tools + "/not-runnable\": executable file not found in $PATH\n",
       126},
      {{tools + "/a-folder"},
       "✗ Command execution failed: exec: \"" + tools + "/a-folder\": executable file not found in $PATH\n", 126},
      // A script whose interpreter is missing counts as not found, as in bash.
      {{"no-interpreter"},
       "✗ Command execution failed: fork/exec " + tools + "/no-interpreter: no such file or directory\n", 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    std::vector<std::string> args = {"work", "--"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    auto r = env.Tandrel(args, repo.path(), "\n");
    EXPECT_EQ(r.status, c.status);
    std::string out = r.out;
    ASSERT_GE(out.size(), c.message.size());
    EXPECT_EQ(out.substr(out.size() - c.message.size()), c.message) << out;
  }
}

// With --session no list is shown: the session is named as switch names it.
TEST_F(WorkTest, NamedSessionRunsWithoutTheList) {
  struct Case {
    std::vector<std::string> flag;
    std::string session, path;
  };
  const Case cases[] = {
      {{"-s", "alpha"}, "alpha", alpha},
      {{"--session", "feature/alpha"}, "alpha", alpha},  // its branch
      {{"--session=alp"}, "alpha", alpha},               // part of its name
      {{"-smain"}, "main", repo.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.flag));
    std::vector<std::string> args = {"work"};
    args.insert(args.end(), c.flag.begin(), c.flag.end());
    args.insert(args.end(), {"--", "sh", "-c", "pwd; exit 0", "-x"});
    // Nothing is read: the input is the command's.
    auto r = env.Tandrel(args, repo.path(), "q");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, fmt::format("→ Executing in session '{}': sh -c pwd; exit 0 -x\n  Location: {}\n\n{}\n",
                                 c.session, c.path, c.path));
  }
}

TEST_F(WorkTest, LeavingRunsNothing) {
  for (const char* input : {"q", "\x1b", "j"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(input)));
    auto r = env.Tandrel({"work", "touch", "marker"}, repo.path(), input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("Executing"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(repo.path() + "/marker"));
  }
}

// On a terminal: the lines in colour, ctrl-c reaches the command and ends it, tandrel
// reports the failure.
TEST_F(WorkTest, CtrlCGoesToTheCommand) {
  PtyProcess p(env, {testing_support::TandrelBin(), "work", "--", "sh", "-c", "echo ready; exec cat"}, repo.path());
  ASSERT_TRUE(p.WaitFor(kHelp)) << p.Output();
  p.Write("\r");
  ASSERT_TRUE(p.WaitFor("ready\r\n")) << p.Output();
  EXPECT_NE(p.Output().find(fmt::format("\x1b[34m→ Executing in session 'main': sh -c echo ready; exec cat\r\n\x1b[0m"
                                        "\x1b[34m  Location: {}\r\n\x1b[0m\r\n",
                                        repo.path())),
            std::string::npos)
      << p.Output();
  p.Write("\x03");
  EXPECT_EQ(p.Wait(), 128 + 2);  // as the command ended: by SIGINT
  EXPECT_NE(p.Output().find("\x1b[31m✗ Command execution failed: signal: interrupt\r\n\x1b[0m"), std::string::npos)
      << p.Output();
}

}  // namespace
