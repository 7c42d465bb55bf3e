// The directory handoff: the "cd" line, and the note with the instructions when the
// wrapper is not active.
#include "utils/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "support/harness.h"
#include "support/pty.h"
#include "support/scenario.h"

namespace {

using testing_support::PtyProcess;
using testing_support::RunResult;
using testing_support::TestEnv;

const char* const kFolder = "/home/u/.tandrel/worktrees/proj/my feature";

[[maybe_unused]] const bool kInfoScenario = testing_support::RunScenarioIfAsked(
    "handoff-info", [] { utils::HandoffDirectory(kFolder, utils::InstructionsStyle::Info); });
[[maybe_unused]] const bool kInfoFormatScenario = testing_support::RunScenarioIfAsked(
    "handoff-info-format", [] { utils::HandoffDirectory(kFolder, utils::InstructionsStyle::InfoFormatNote); });
[[maybe_unused]] const bool kPlainScenario = testing_support::RunScenarioIfAsked(
    "handoff-plain", [] { utils::HandoffDirectory(kFolder, utils::InstructionsStyle::Plain); });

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
const std::string kCdLine = std::string("\ncd ") + kFolder + "\n";
const std::string kNote = "💡 Note: Shell integration is not active.";

// Sets or removes a variable for the rest of one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ShellIntegration, ActiveOnlyForExactlyOne) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"true", false}, {"0", false}, {" 1", false}, {"1 ", false}, {"", false}, {nullptr, false},
  };
  for (const auto& [value, active] : cases) {
    SCOPED_TRACE(value == nullptr ? "unset" : value);
    ScopedEnv wrapper("TANDREL_SHELL_WRAPPER", value);
    EXPECT_EQ(utils::IsShellIntegrationActive(), active);
  }
}

TEST(ShellIntegration, InstructionsFollowTheLoginShell) {
  const std::pair<const char*, std::string> cases[] = {
      {"/bin/zsh", kZsh},   {"/usr/bin/zsh", kZsh}, {"/usr/local/bin/zsh", kBash},
      {"/bin/bash", kBash}, {"zsh", kBash},         {"/bin/zsh ", kBash},
      {"", kBash},          {nullptr, kBash},
  };
  for (const auto& [shell, want] : cases) {
    SCOPED_TRACE(shell == nullptr ? "unset" : shell);
    ScopedEnv login("SHELL", shell);
    EXPECT_EQ(utils::GetShellIntegrationInstructions(), want);
  }
}

TEST(Handoff, PlainOutputForEachWrapperValue) {
  struct Case {
    const char* wrapper;  // nullptr: unset
    const char* shell;
    bool active;
  };
  const Case cases[] = {
      {"1", "/bin/zsh", true},    {"true", "/bin/bash", false},     {"0", "/bin/zsh", false},
      {" 1", "/bin/bash", false}, {nullptr, "/usr/bin/zsh", false}, {nullptr, "/usr/local/bin/zsh", false},
  };
  for (const Case& c : cases) {
    for (const char* scenario : {"handoff-info", "handoff-info-format", "handoff-plain"}) {
      SCOPED_TRACE(testing::Message() << scenario << " TANDREL_SHELL_WRAPPER="
                                      << (c.wrapper == nullptr ? "(unset)" : c.wrapper) << " SHELL=" << c.shell);
      TestEnv env;
      env.Set(testing_support::kScenarioVar, std::string(scenario));
      if (c.wrapper != nullptr) env.Set("TANDREL_SHELL_WRAPPER", std::string(c.wrapper));
      env.Set("SHELL", std::string(c.shell));
      RunResult r = env.Run({testing_support::SelfExe()}, "");
      EXPECT_EQ(r.status, 0);
      std::string instructions =
          std::string(c.shell) == "/bin/zsh" || std::string(c.shell) == "/usr/bin/zsh" ? kZsh : kBash;
      std::string want = c.active ? kCdLine : kCdLine + "\n" + kNote + "\n" + instructions + "\n";
      EXPECT_EQ(r.out, want);
    }
  }
}

std::string withoutCarriageReturns(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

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
    EXPECT_EQ(withoutCarriageReturns(p.Output()), want);
  }
  // Under the wrapper nothing follows the cd line, terminal or not.
  TestEnv env;
  env.Set(testing_support::kScenarioVar, std::string("handoff-info"));
  env.Set("TANDREL_SHELL_WRAPPER", std::string("1"));
  PtyProcess p(env, {testing_support::SelfExe()}, "");
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(withoutCarriageReturns(p.Output()), kCdLine);
}

}  // namespace
