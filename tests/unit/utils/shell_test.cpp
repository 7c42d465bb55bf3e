// Shell integration decisions: whether the wrapper is active, which instructions and
// which wrapper fit the user's shell, and the wrapper scripts' shape.
#include "utils/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "support/scoped_env.h"

namespace {

using testing_support::ScopedEnv;

// Keeps unset (null) apart from set but empty, which the cases treat as different inputs; building
// a string from null would be undefined.
std::optional<std::string> opt(const char* value) {
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

TEST(ShellIntegration, ActiveOnlyForExactlyOne) {
  // The match is exact, with no trimming and no other words for true.
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"true", false}, {"0", false}, {" 1", false}, {"1 ", false}, {"", false}, {nullptr, false},
  };
  for (const auto& [value, active] : cases) {
    SCOPED_TRACE(value == nullptr ? "unset" : value);
    // A new one for each case, so no case builds on the value set for the one before.
    ScopedEnv env;
    env.Set("TANDREL_SHELL_WRAPPER", opt(value));
    EXPECT_EQ(utils::IsShellIntegrationActive(), active);
  }
}

TEST(ShellIntegration, InstructionsAndDefaultWrapperFollowTheShellsName) {
  // The third line holds two blanks, not nothing; the comparison is byte for byte, here and in the
  // two texts below.
  const std::string bash =
      "To enable automatic directory switching, add this to your ~/.bashrc:\n"
      "  eval \"$(tandrel shell-init)\"\n"
      "  \n"
      "Then reload your shell:\n"
      "  source ~/.bashrc";
  const std::string zsh =
      "To enable automatic directory switching, add this to your ~/.zshrc:\n"
      "  eval \"$(tandrel shell-init)\"\n"
      "  \n"
      "Then reload your shell:\n"
      "  source ~/.zshrc";
  const std::string fish =
      "To enable automatic directory switching, add this to your ~/.config/fish/config.fish:\n"
      "  tandrel shell-init fish | source\n"
      "  \n"
      "Then reload your shell:\n"
      "  source ~/.config/fish/config.fish";
  struct Case {
    const char* shell;
    const char* zshVersion;
    // Refers to one of the three texts above, which must outlive the table.
    const std::string& instructions;
    std::string_view wrapper;
  };
  // The last part of the path has to be exactly zsh: a closing slash is ignored, but "/bin/zsh "
  // and "/bin/zsh-5.9" fall back to bash. Fish gets its own instructions, which name fish in the
  // command, while the default wrapper stays bash.
  const Case cases[] = {
      {"/bin/zsh", nullptr, zsh, "zsh"},
      {"/usr/bin/zsh", nullptr, zsh, "zsh"},
      // zsh wherever it is installed: Homebrew, Nix, /usr/local, a bare name.
      {"/usr/local/bin/zsh", nullptr, zsh, "zsh"},
      {"/opt/homebrew/bin/zsh", nullptr, zsh, "zsh"},
      {"/nix/store/abc-zsh-5.9/bin/zsh", nullptr, zsh, "zsh"},
      {"zsh", nullptr, zsh, "zsh"},
      {"/bin/zsh/", nullptr, zsh, "zsh"},
      {"/bin/zsh ", nullptr, bash, "bash"},
      {"/bin/zsh-5.9", nullptr, bash, "bash"},
      {"/usr/bin/fish", nullptr, fish, "bash"},
      {"/bin/bash", nullptr, bash, "bash"},
      {"", nullptr, bash, "bash"},
      {nullptr, nullptr, bash, "bash"},
      // An exported ZSH_VERSION picks the zsh wrapper, never the instructions.
      {"/bin/bash", "5.9", bash, "zsh"},
      {"/bin/bash", "", bash, "bash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SHELL=" << (c.shell ? c.shell : "(unset)")
                                    << " ZSH_VERSION=" << (c.zshVersion ? c.zshVersion : "(unset)"));
    ScopedEnv env;
    // Both variables are set or unset in every case, so the shell that runs the tests cannot sway
    // the result.
    env.Set("SHELL", opt(c.shell));
    env.Set("ZSH_VERSION", opt(c.zshVersion));
    // The two answers are checked apart because they can differ: with SHELL=/bin/bash and
    // ZSH_VERSION=5.9 the instructions are for bash and the wrapper is for zsh.
    EXPECT_EQ(utils::GetShellIntegrationInstructions(), c.instructions);
    EXPECT_EQ(utils::DefaultInitShell(), c.wrapper);
  }
}

TEST(InitScript, WrapperThenCompletion) {
  // Only zsh registers the completion after it, once compinit is there.
  const std::pair<std::string_view, bool> cases[] = {
      {"bash", false}, {"zsh", true}, {"fish", false}, {"powershell", false}};
  // Ties the table to the list of shells, order included: a shell added to the list fails here
  // until it has a case below.
  ASSERT_EQ(std::vector<std::string_view>(std::begin(utils::kInitShells), std::end(utils::kInitShells)),
            (std::vector<std::string_view>{"bash", "zsh", "fish", "powershell"}));
  for (const auto& [shell, registers] : cases) {
    SCOPED_TRACE(shell);
    std::string script = utils::InitScript(shell, "<completion>\n");
    // A search backwards from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(script.rfind("# tandrel shell wrapper function\n", 0), 0u);
    EXPECT_NE(script.find("TANDREL_HANDOFF_FILE"), std::string::npos);
    // The completion must begin on a line of its own, which the line feed in front makes sure of.
    size_t at = script.find("\n<completion>\n");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 14 bytes: twelve for "<completion>" and two line feeds. What is left is
    // the zsh registration, or nothing for the other shells.
    std::string after = script.substr(at + 14);
    EXPECT_EQ(after.empty(), !registers) << after;
  }
}

// PowerShell is not packaged for this system, so its wrapper is only read here: the
// pieces that make it safe are where they must be.
TEST(InitScript, PowerShellWrapperShape) {
  // An empty completion, so the searches and the brace count below see the wrapper's own text
  // alone.
  std::string script = utils::InitScript("powershell", "");
  size_t tryAt = script.find("    try {\n");
  size_t finallyAt = script.find("    } finally {\n");
  size_t removeAt = script.find("Remove-Item -LiteralPath $tandrelFile -Force");
  size_t moveAt = script.find("Set-Location -LiteralPath $tandrelDir");
  // If the try block were missing, its position would be the largest size_t and the comparisons
  // below would say little about the cause.
  ASSERT_NE(tryAt, std::string::npos);
  EXPECT_LT(tryAt, finallyAt);
  // The file is removed inside finally, so it goes even when the command throws.
  EXPECT_LT(finallyAt, removeAt);
  // The move comes after the removal, so the folder's name has to be read from the file before
  // that.
  EXPECT_LT(removeAt, moveAt);
  // Limits the lookup to executables, so a function or alias of the same name is not picked.
  EXPECT_NE(script.find("-CommandType Application"), std::string::npos);
  // The folder reaches Set-Location as a value; running text from the file as code is ruled out.
  EXPECT_EQ(script.find("Invoke-Expression"), std::string::npos);
  EXPECT_EQ(std::count(script.begin(), script.end(), '{'), std::count(script.begin(), script.end(), '}'));
}

}  // namespace
