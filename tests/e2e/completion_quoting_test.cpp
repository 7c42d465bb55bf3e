// Completion of names that are shell code: a branch and a session folder spelt as command
// substitutions, completed by a real tab press in interactive bash, zsh and fish and
// inserted as one literal word, however the word at the cursor was begun.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/sessions.h"
#include "support/shells.h"

namespace {

namespace fs = std::filesystem;
using testing_support::InteractiveShell;
using testing_support::TempDir;

class CompletionQuoting : public testing::TestWithParam<std::string>, protected testing_support::RepoSetup {
 protected:
  CompletionQuoting() {
    fs::create_symlink(testing_support::TandrelBin(), bin_ / "tandrel");
    env.PrependPath(bin_.path());
  }

  void SetUp() override {
    if (!testing_support::ShellInstalled(shell())) GTEST_SKIP() << shell() << " is not installed (scripts/deps)";
    testing_support::AddSession(env, repo, folder, branch);
  }

  void TearDown() override {
    if (IsSkipped()) return;
    EXPECT_FALSE(fs::exists(marks_ / "pwned-branch"));
    EXPECT_FALSE(fs::exists(repo.path() + "/pwned-folder"));
  }

  const std::string& shell() const { return GetParam(); }

  // Types `typed` and a tab, waits for the name to be inserted, and runs the line with
  // printf in front: the shell then shows each word it made of the line in brackets.
  void expectCompletedTo(InteractiveShell& sh, const std::string& typed, const std::string& words) {
    SCOPED_TRACE(typed);
    size_t mark = sh.Mark();
    sh.Type(typed + "\t");
    ASSERT_TRUE(sh.WaitFor("IFS", mark)) << sh.Output();
    sh.Type("\x01printf '[%s]\\n' \r");
    ASSERT_TRUE(sh.WaitFor(words, mark)) << sh.Output();
    sh.Sync();
    // Nothing else made a word of its own.
    std::string out = sh.Output();
    std::string plain = testing_support::WithoutCarriageReturns(words);
    EXPECT_NE(out.substr(out.rfind(plain) + plain.size(), 1), "[") << out;
  }

  TempDir bin_, marks_;
  const std::string branch = "$(touch${IFS}" + marks_.path() + "/pwned-branch)";
  const std::string folder = "$(touch${IFS}pwned-folder)";
};

TEST_P(CompletionQuoting, NamesAreInsertedAsOneLiteralWord) {
  InteractiveShell sh(env, shell(), repo.path());
  std::string setup = testing_support::WrapperSetupLine(shell(), shell());
  if (shell() == "zsh") setup = "bindkey -e; autoload -Uz compinit && compinit -u -D && " + setup;
  sh.Line(setup);

  const std::string rebase = "[tandrel]\r\n[rebase]\r\n[" + branch + "]\r\n";
  const std::string switchTo = "[tandrel]\r\n[switch]\r\n[" + folder + "]\r\n";
  const std::string checkout = "[tandrel]\r\n[checkout]\r\n[" + branch + "]\r\n";
  // zsh and fish complete parameter names after a bare $; bash asks the program.
  const std::string dollar = shell() == "bash" ? "$" : "\\$";
  struct Case {
    std::string typed, words;
  };
  const std::vector<Case> cases = {
      {"tandrel rebase " + dollar, rebase},
      {"tandrel rebase '$", rebase},
      {"tandrel rebase \"\\$", rebase},
      {"tandrel rebase " + dollar + "\\(to", rebase},
      {"tandrel switch " + dollar, switchTo},
      {"tandrel switch '$(t", switchTo},
      {"tandrel checkout " + dollar, checkout},
      {"tandrel checkout '$(t", checkout},
  };
  for (const Case& c : cases) expectCompletedTo(sh, c.typed, c.words);
}

INSTANTIATE_TEST_SUITE_P(Shells, CompletionQuoting, testing::ValuesIn(testing_support::kWrapperShells),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

}  // namespace
