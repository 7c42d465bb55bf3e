// Console colours: when they are on, and the exact bytes the helpers write.
#include "ui/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/harness.h"
#include "support/pty.h"
#include "platform/console.h"
#include "support/scenario.h"
#include "ui/style.h"

namespace {

using testing_support::PtyProcess;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::TestEnv;
using testing_support::WithoutCarriageReturns;

// Every helper once, as command handlers call them, plus the create command's question.
void printEveryHelper() {
  ui::Error("✗ Description cannot be empty");
  ui::Errorf("✗ {}", "Description cannot be empty");
  ui::Title("Sessions");
  ui::Titlef("{} sessions", 3);
  ui::Info("  Branch: feature");
  ui::Infof("  Tip: {}", "run it again");
  ui::Success("✓ Created session: demo");
  ui::Successf("✓ Removed {} sessions", 2);
  ui::Warningf("⚠️  {} worktrees", 4);
  ui::Color{33, 1}.Printf("extra {}\n", "colour");
  ui::PlainLine("plain line");
  ui::Styled(ui::TitleStyle, "🚀 What are you working on? ");
  ui::PlainLine();
}
[[maybe_unused]] const bool kHelpersScenario = testing_support::RunScenarioIfAsked("console-helpers", printEveryHelper);

const std::string kPlainBytes =
    "✗ Description cannot be empty\n"
    "✗ Description cannot be empty\n"
    "Sessions\n"
    "3 sessions\n"
    "  Branch: feature\n"
    "  Tip: run it again\n"
    "✓ Created session: demo\n"
    "✓ Removed 2 sessions\n"
    "⚠️  4 worktrees\n"
    "extra colour\n"
    "plain line\n"
    "🚀 What are you working on? \n";

// The colour bytes with the question styled as `question` (its text included).
std::string colouredBytes(const std::string& question) {
  return "\x1b[31m✗ Description cannot be empty\x1b[0m\n"
         "\x1b[31m✗ Description cannot be empty\n\x1b[0m"
         "\x1b[35;1mSessions\x1b[0;22m\n"
         "\x1b[35;1m3 sessions\n\x1b[0m"
         "\x1b[34m  Branch: feature\x1b[0m\n"
         "\x1b[34m  Tip: run it again\n\x1b[0m"
         "\x1b[32m✓ Created session: demo\x1b[0m\n"
         "\x1b[32m✓ Removed 2 sessions\n\x1b[0m"
         "\x1b[33m⚠️  4 worktrees\n\x1b[0m"
         "\x1b[33;1mextra colour\n\x1b[0m"
         "plain line\n" +
         question + "\n";
}

// Runs the helpers in a fresh process on a real pseudo-terminal.
std::string onTerminal(TestEnv& env) {
  env.Set(testing_support::kScenarioVar, "console-helpers");
  PtyProcess p(env, {testing_support::SelfExe()}, "");
  EXPECT_EQ(p.Wait(), 0);
  return WithoutCarriageReturns(p.Output());
}

// A name that would retitle the terminal, ring it, clear it and start a C1 sequence.
const std::string kHostile = "x\x1b]0;t\x07\x1b[2J\u009b";
const std::string kHostileShown = "x\\e]0;t\\x07\\e[2J\\u009b";

// Such a name through every way a command prints.
void printControls() {
  ui::Info(kHostile);
  ui::Errorf("✗ {}", kHostile);
  ui::PlainLine("Location: " + kHostile);
  ui::Plain("lines\n\tand tabs stay\n");
  ui::Styled(ui::TitleStyle, kHostile + "\n");
  ui::Recoveryf("💡 {}", kHostile);
  ui::ValueLine(kHostile);
  ui::Exact(kHostile + "\n");
}
[[maybe_unused]] const bool kControlsScenario = testing_support::RunScenarioIfAsked("console-controls", printControls);

// What a person is shown has its control characters escaped, on a terminal and in a
// pipe; a value printed alone for a script keeps its bytes in a pipe, and exact output
// keeps them everywhere.
TEST(ConsoleBytes, ControlCharactersAreShownEscaped) {
  const std::string shown = kHostileShown + "\n"
                            "✗ " + kHostileShown + "\n"
                            "Location: " + kHostileShown + "\n"
                            "lines\n\tand tabs stay\n" +
                            kHostileShown + "\n"
                            "💡 " + kHostileShown + "\n";
  TestEnv env;
  env.Set(testing_support::kScenarioVar, "console-controls");
  RunResult piped = env.Run({testing_support::SelfExe()}, "");
  EXPECT_EQ(piped.out, shown + kHostile + "\n" + kHostile + "\n");
  EXPECT_EQ(piped.err, "");

  env.Set("NO_COLOR", "1");
  PtyProcess p(env, {testing_support::SelfExe()}, "");
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(WithoutCarriageReturns(p.Output()), shown + kHostileShown + "\n" + kHostile + "\n");
}

// Standard output is a pipe nobody reads any more: writing to it no longer ends the
// process, the failure is seen, and a line that tells how to get work back goes to
// standard error as well.
void writeIntoAClosedPipe() {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  ::close(fds[0]);
  ::dup2(fds[1], 1);
  ::close(fds[1]);
  platform::SetUpConsole();
  bool before = ui::OutputFailed();
  ui::PlainLine("lost");
  bool after = ui::OutputFailed();
  ui::Recoveryf("💡 get it back with: git branch {} {}", "x\x1b", "1234abc");
  std::fprintf(stderr, "before=%d after=%d\n", before, after);
}
[[maybe_unused]] const bool kClosedScenario = testing_support::RunScenarioIfAsked("closed-output", writeIntoAClosedPipe);

TEST(ConsoleOutput, AClosedPipeIsSeenAndRecoveryLinesGoToStandardError) {
  TestEnv env;
  env.Set(testing_support::kScenarioVar, "closed-output");
  RunResult r = env.Run({testing_support::SelfExe()}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "💡 get it back with: git branch x\\e 1234abc\nbefore=0 after=1\n");
  EXPECT_EQ(r.out, "");
}

TEST(ConsoleColor, DecisionTable) {
  struct Case {
    bool terminal;
    const char* noColor;
    const char* term;
    bool on;
  };
  const Case cases[] = {
      {true, "", "xterm-256color", true},
      {true, "", "", true},
      {true, "1", "xterm-256color", false},  // NO_COLOR with any value
      {true, "0", "xterm-256color", false},  // even "0"
      {true, "", "dumb", false},             // exactly "dumb"
      {true, "", "dumb-ish", true},
      {false, "", "xterm-256color", false},  // a pipe or a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "terminal=" << c.terminal << " NO_COLOR=" << c.noColor << " TERM=" << c.term);
    EXPECT_EQ(ui::ConsoleColorEnabled({c.terminal, c.noColor, c.term}), c.on);
  }
}

TEST(ConsoleColor, StartAndResetSequences) {
  EXPECT_EQ(ui::infoColor.StartSequence(), "\x1b[34m");
  EXPECT_EQ(ui::infoColor.ResetSequence(), "\x1b[0m");
  EXPECT_EQ(ui::titleColor.StartSequence(), "\x1b[35;1m");
  EXPECT_EQ(ui::titleColor.ResetSequence(), "\x1b[0;22m");
  // Each attribute has its own reset code; colours reset with 0.
  ui::Color all{1, 2, 3, 4, 5, 6, 7, 8, 9, 33, 42};
  EXPECT_EQ(all.StartSequence(), "\x1b[1;2;3;4;5;6;7;8;9;33;42m");
  EXPECT_EQ(all.ResetSequence(), "\x1b[22;22;23;24;25;25;27;28;29;0;0m");
}

TEST(ConsoleBytes, TerminalGetsColoursAndThePaletteStyle) {
  TestEnv env;
  EXPECT_EQ(onTerminal(env), colouredBytes("\x1b[1;38;5;205m🚀 What are you working on? \x1b[0m"));
}

TEST(ConsoleBytes, EnvironmentOnATerminal) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> vars;
    std::string want;
  };
  const std::string question = "🚀 What are you working on? ";
  const Case cases[] = {
      {"empty NO_COLOR counts as unset", {{"NO_COLOR", ""}}, colouredBytes("\x1b[1;38;5;205m" + question + "\x1b[0m")},
      {"NO_COLOR", {{"NO_COLOR", "1"}}, kPlainBytes},
      {"dumb terminal", {{"TERM", "dumb"}}, kPlainBytes},
      {"16-colour terminal: nearest basic colour",
       {{"TERM", "xterm"}},
       colouredBytes("\x1b[1;35m" + question + "\x1b[0m")},
      {"true colour announced by COLORTERM",
       {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}},
       colouredBytes("\x1b[1;38;5;205m" + question + "\x1b[0m")},
      {"CI turns styling off, not colours", {{"CI", "true"}}, colouredBytes(question)},
      {"CI with CLICOLOR_FORCE",
       {{"CI", "true"}, {"CLICOLOR_FORCE", "1"}},
       colouredBytes("\x1b[1;35m" + question + "\x1b[0m")},
      {"CLICOLOR=0", {{"CLICOLOR", "0"}}, colouredBytes(question)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    for (const auto& [k, v] : c.vars) env.Set(k, v);
    EXPECT_EQ(onTerminal(env), c.want);
  }
}

TEST(ConsoleBytes, PipesAndFilesGetNoEscapes) {
  TestEnv env;
  env.Set(testing_support::kScenarioVar, "console-helpers");
  RunResult piped = env.Run({testing_support::SelfExe()}, "");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, kPlainBytes);

  TempDir dir;
  std::string file = dir / "out.txt";
  RunResult redirected = env.Run({"sh", "-c", "exec \"$0\" >\"$1\"", testing_support::SelfExe(), file}, "");
  EXPECT_EQ(redirected.status, 0);
  EXPECT_EQ(testing_support::ReadFile(file), kPlainBytes);

  // Forcing asks for the basic colours in a pipe; the console colours stay off.
  env.Set("CLICOLOR_FORCE", "1");
  RunResult forced = env.Run({testing_support::SelfExe()}, "");
  std::string want = kPlainBytes;
  want.replace(want.find("🚀"), std::string("🚀 What are you working on? ").size(),
               "\x1b[1;35m🚀 What are you working on? \x1b[0m");
  EXPECT_EQ(forced.out, want);
}

}  // namespace
