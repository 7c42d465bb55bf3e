// The directory handoff: the folder into the wrapper's file, or the "cd" line with the
// note and the instructions when the wrapper is not there.
#include <gtest/gtest.h>

#include <filesystem>

#include "cmd/session_helpers.h"
#include "support/harness.h"
#include "support/pty.h"
#include "support/scenario.h"

namespace {

using testing_support::PtyProcess;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::TestEnv;
using testing_support::WithoutCarriageReturns;
using testing_support::WriteFile;

// Checks what cmd::handoffDirectory prints or writes by running it in a child process. Each
// scenario below is registered under a name; a test starts its own executable again with that name
// in kScenarioVar, sets the wrapper, shell and handoff file variables, and compares the output.
// Env.Run shows the output without a terminal, PtyProcess the output on one, where colours appear.
// The expected texts are put together from the shared constants, so a change of wording is made
// there once.
const char* const kFolder = "/home/u/.tandrel/worktrees/proj/my feature";

// The call runs while the globals are initialised, before any test; the bool only gives it a place
// to run. kFolder is a plain pointer to a literal and is ready by then, but the std::string
// constants further down are built later, so a scenario must not use them.
[[maybe_unused]] const bool kInfoScenario = testing_support::RunScenarioIfAsked(
    "handoff-info", [] { cmd::handoffDirectory(kFolder, cmd::InstructionsStyle::Info); });
[[maybe_unused]] const bool kInfoFormatScenario = testing_support::RunScenarioIfAsked(
    "handoff-info-format", [] { cmd::handoffDirectory(kFolder, cmd::InstructionsStyle::InfoFormatNote); });
[[maybe_unused]] const bool kPlainScenario = testing_support::RunScenarioIfAsked(
    "handoff-plain", [] { cmd::handoffDirectory(kFolder, cmd::InstructionsStyle::Plain); });
// A folder whose name ends in a line break, which only the file can carry.
[[maybe_unused]] const bool kLineBreakScenario = testing_support::RunScenarioIfAsked(
    "handoff-line-break", [] { cmd::handoffDirectory("/tmp/a\nb\n", cmd::InstructionsStyle::Plain); });

// The line of two spaces is part of the expected text. There is no line break at the end; the
// tests add it, because on a terminal the colour reset may come before it.
const std::string kBash =
    "To enable automatic directory switching, add this to your ~/.bashrc:\n"
    "  eval \"$(tandrel shell-init)\"\n"
    "  \n"
    "Then reload your shell:\n"
    "  source ~/.bashrc";
const std::string kZsh =
    "To enable automatic directory switching, add this to your ~/.zshrc:\n"
    "  eval \"$(tandrel shell-init)\"\n"
    "  \n"
    "Then reload your shell:\n"
    "  source ~/.zshrc";
// Starts with a line break, so the output opens with an empty line before "cd".
const std::string kCdLine = std::string("\ncd ") + kFolder + "\n";
const std::string kNote = "💡 Note: Shell integration is not active.";
// The scenarios that share kFolder and so one cd line. The line break scenario hands over another
// folder and is tested by itself.
const char* const kScenarios[] = {"handoff-info", "handoff-info-format", "handoff-plain"};

// Without a terminal there are no colours, so the three styles must give the same bytes.
TEST(Handoff, PlainOutputForEachWrapperValue) {
  struct Case {
    const char* wrapper;  // nullptr: unset
    const char* shell;
    const std::string* instructions;  // nullptr: the wrapper is active, only the cd line
  };
  // Only the exact value "1" counts as an active wrapper: "true", "0" and " 1" still bring the
  // instructions. The shell is told by the last part of its path, wherever it is installed, and
  // /bin/sh gets the bash text.
  const Case cases[] = {
      {"1", "/bin/zsh", nullptr},
      {"true", "/bin/bash", &kBash},
      {"0", "/bin/zsh", &kZsh},
      {" 1", "/bin/bash", &kBash},
      {nullptr, "/usr/bin/zsh", &kZsh},
      {nullptr, "/usr/local/bin/zsh", &kZsh},
      {nullptr, "/bin/sh", &kBash},
  };
  for (const Case& c : cases) {
    for (const char* scenario : kScenarios) {
      SCOPED_TRACE(testing::Message() << scenario << " TANDREL_SHELL_WRAPPER="
                                      << (c.wrapper == nullptr ? "(unset)" : c.wrapper) << " SHELL=" << c.shell);
      TestEnv env;
      env.Set(testing_support::kScenarioVar, std::string(scenario));
      if (c.wrapper != nullptr) env.Set("TANDREL_SHELL_WRAPPER", std::string(c.wrapper));
      env.Set("SHELL", std::string(c.shell));
      RunResult r = env.Run({testing_support::SelfExe()}, "");
      EXPECT_EQ(r.status, 0);
      // For an inactive wrapper this is the cd line, an empty line, the note, then the
      // instructions straight after it.
      std::string want = c.instructions == nullptr ? kCdLine : kCdLine + "\n" + kNote + "\n" + *c.instructions + "\n";
      EXPECT_EQ(r.out, want);
    }
  }
}

// Here the styles differ: which parts are blue (34), and whether the note's line break comes
// before or after the colour reset (0). The visible text is the same, so only a comparison with
// the escape codes can tell them apart.
TEST(Handoff, ColoursOnATerminal) {
  const std::pair<const char*, std::string> cases[] = {
      // create and checkout: the instructions in infoColor too.
      {"handoff-info", kCdLine + "\n\x1b[34m" + kNote + "\x1b[0m\n\x1b[34m" + kBash + "\x1b[0m\n"},
      // checkout: the note's line break inside its colour.
      {"handoff-info-format", kCdLine + "\n\x1b[34m" + kNote + "\n\x1b[0m\x1b[34m" + kBash + "\x1b[0m\n"},
      // list and switch: the instructions plain.
      {"handoff-plain", kCdLine + "\n\x1b[34m" + kNote + "\x1b[0m\n" + kBash + "\n"},
  };
  for (const auto& [scenario, want] : cases) {
    SCOPED_TRACE(scenario);
    TestEnv env;
    env.Set(testing_support::kScenarioVar, std::string(scenario));
    env.Set("SHELL", std::string("/bin/bash"));
    PtyProcess p(env, {testing_support::SelfExe()}, "");
    EXPECT_EQ(p.Wait(), 0);
    // The terminal turns each line break into a carriage return and a line break, so the returns
    // are dropped before comparing.
    EXPECT_EQ(WithoutCarriageReturns(p.Output()), want);
  }
  // Under the old wrapper nothing follows the cd line, terminal or not.
  TestEnv env;
  env.Set(testing_support::kScenarioVar, std::string("handoff-info"));
  env.Set("TANDREL_SHELL_WRAPPER", std::string("1"));
  PtyProcess p(env, {testing_support::SelfExe()}, "");
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(WithoutCarriageReturns(p.Output()), kCdLine);
}

// A usable handoff file wins over TANDREL_SHELL_WRAPPER: with "0", which alone would bring the
// instructions, nothing is printed either.
TEST(Handoff, IntoTheWrappersFileAndNothingPrinted) {
  for (const char* wrapper : {"1", "0"}) {
    for (const char* scenario : kScenarios) {
      SCOPED_TRACE(testing::Message() << scenario << " TANDREL_SHELL_WRAPPER=" << wrapper);
      TestEnv env;
      TempDir dir;
      // The file has to exist and be empty beforehand; the next test shows that a missing or
      // filled one is refused.
      WriteFile(dir / "handoff", "", 0600);
      env.Set(testing_support::kScenarioVar, std::string(scenario));
      env.Set("TANDREL_SHELL_WRAPPER", std::string(wrapper));
      env.Set("TANDREL_HANDOFF_FILE", dir / "handoff");
      RunResult r = env.Run({testing_support::SelfExe()}, "");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "");
      // The folder is written as it is, with no line break added.
      EXPECT_EQ(ReadFile(dir / "handoff"), kFolder);
    }
  }
  TestEnv env;
  TempDir dir;
  WriteFile(dir / "handoff", "", 0600);
  env.Set(testing_support::kScenarioVar, std::string("handoff-line-break"));
  env.Set("TANDREL_HANDOFF_FILE", dir / "handoff");
  RunResult r = env.Run({testing_support::SelfExe()}, "");
  EXPECT_EQ(r.out, "");
  // The name's own final line break survives, so a reader of the file must not trim it.
  EXPECT_EQ(ReadFile(dir / "handoff"), "/tmp/a\nb\n");
}

TEST(Handoff, AFileThatIsNotTheWrappersIsLeftAloneAndTheCdLinePrinted) {
  TempDir dir;
  WriteFile(dir / "notes", "keep me\n");
  struct Case {
    std::string file;
    const char* wrapper;
    std::string out;
  };
  // The warning follows the normal output and has its line break inside the yellow (33), before
  // the reset.
  const std::string warning = "\x1b[33m⚠️  Could not hand the folder to the shell wrapper: ";
  // The wrapper value still decides about the instructions when the file is refused: with "1" the
  // warning follows the cd line directly, and with the variable unset the note and instructions
  // come in between.
  const Case cases[] = {
      // Set but empty: no file named, the output of old.
      {"", "1", kCdLine},
      {dir / "notes", "1", kCdLine + warning + dir / "notes" + ": not empty\n\x1b[0m"},
      {dir / "missing", nullptr,
       kCdLine + "\n\x1b[34m" + kNote + "\x1b[0m\n" + kBash + "\n" + warning + "open " + dir / "missing" +
           ": No such file or directory\n\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.file + "]");
    TestEnv env;
    env.Set(testing_support::kScenarioVar, std::string("handoff-plain"));
    env.Set("SHELL", std::string("/bin/bash"));
    env.Set("TANDREL_HANDOFF_FILE", c.file);
    if (c.wrapper != nullptr) env.Set("TANDREL_SHELL_WRAPPER", std::string(c.wrapper));
    PtyProcess p(env, {testing_support::SelfExe()}, "");
    EXPECT_EQ(p.Wait(), 0);
    EXPECT_EQ(WithoutCarriageReturns(p.Output()), c.out);
  }
  // Checked after all cases: the refused file keeps its text, and the missing one was not created
  // by the attempt to open it.
  EXPECT_EQ(ReadFile(dir / "notes"), "keep me\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
