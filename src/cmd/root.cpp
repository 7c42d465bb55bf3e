// The root command and the order in which the subcommands are attached.
#include <fmt/core.h>

#include "cmd/commands.h"
#include "config/config.h"
#include "ui/console.h"
#include "ui/sink.h"
#include "ui/signs.h"
#include "utils/shell.h"
#include "version/version.h"

namespace cmd {
namespace {

constexpr const char* kRootLong = R"TXT(tandrel helps you work on multiple features simultaneously without the
context-switching overhead of stashing changes or switching branches.

Key commands:
  tandrel                    Create a new work session
  tandrel checkout <branch>  Checkout an existing branch into a new worktree
  tandrel list               Show and switch between sessions
  tandrel switch <session>   Switch to a specific session
  tandrel work <command>     Execute a command in a selected session
  tandrel cleanup            Remove a session interactively
  tandrel cleanup --all      Remove ALL worktrees at once (bulk cleanup)
  tandrel rebase             Commit changes and rebase a worktree to current branch
  tandrel fanout             Propagate current branch commits to all other worktrees
  tandrel pr                 Create a pull request for current session)TXT";

constexpr const char* kVersionFlag = "version";

// `tandrel --version` prints what `tandrel version` does; without the flag the root
// makes a session.
void runRoot(cli::Command& cmd, const std::vector<std::string>& args) {
  if (cmd.GetBool(kVersionFlag)) {
    ui::PlainLine(version::Get().String());
    return;
  }
  createSession(cmd, args);
}

// The settings that act on every command's output, and one warning on standard error
// for each key of the file that no setting reads (a misspelt one would otherwise be
// ignored without a word). A file that does not load changes nothing here: the config
// command says why, and every command runs on the defaults.
void applySettings() {
  config::LoadResult loaded = config::Load();
  if (loaded.error) return;
  ui::SetShowEmoji(loaded.config.UI.ShowEmoji);
  for (const config::UnknownKey& unknown : loaded.unknownKeys) {
    ui::ErrorStreamLine(
        fmt::format("⚠️  {}:{}: unknown setting \"{}\", ignored", config::GetConfigPath(), unknown.Line, unknown.Key));
  }
}

// The parser writes where the printing helpers do: help and completion output to the
// output sink, its complaints to the error sink.
class SinkOutput : public cli::Output {
 public:
  void Write(std::string_view text) override { ui::Exact(text); }
  void WriteError(std::string_view text) override { ui::ErrorSink().Write(text); }
  void Flush() override {
    ui::OutputSink().Flush();
    ui::ErrorSink().Flush();
  }
};

}  // namespace

std::unique_ptr<cli::Command> makeCommand(std::string use, std::string shortText, std::string longText,
                                          cli::ArgRule rule, int count, cli::Handler run) {
  auto c = std::make_unique<cli::Command>();
  c->Use = std::move(use);
  c->Short = std::move(shortText);
  c->Long = std::move(longText);
  c->Args = rule;
  c->ArgCount = count;
  c->Run = std::move(run);
  return c;
}

std::unique_ptr<cli::Command> NewRootCmd() {
  auto root = makeCommand("tandrel", "Manage development sessions across git worktrees", kRootLong,
                          cli::ArgRule::None, 0, runRoot);
  root->AddBoolFlag(kVersionFlag, 0, false, "version for tandrel");
  root->AddCommand(newCreateCmd());
  root->AddCommand(newCheckoutCmd());
  root->AddCommand(newListCmd());
  root->AddCommand(newSwitchCmd());
  root->AddCommand(newWorkCmd());
  root->AddCommand(newCleanupCmd());
  root->AddCommand(newRebaseCmd());
  root->AddCommand(newFanoutCmd());
  root->AddCommand(newInfoCmd());
  root->AddCommand(newConfigCmd());
  root->AddCommand(newPRCmd());
  root->AddCommand(newShellInitCmd());
  root->AddCommand(newVersionCmd());
  root->AddCommand(newSetupCmd());
  root->AddCommand(newTrustCmd());
  return root;
}

int Execute(const std::vector<std::string>& args) {
  // Before anything starts a child that could inherit the handoff file's name.
  utils::ClaimHandoffFile();
  applySettings();
  std::unique_ptr<cli::Command> root = NewRootCmd();
  SinkOutput output;
  int status = cli::Execute(*root, args, output);
  // A handler that printed a failure ends the run with 1, unless it set a status of its own
  // (work passes its command's on).
  if (status == 0 && ui::FailureReported()) status = 1;
  // Output that did not all reach its reader is no success, though the command went on.
  if (status == 0 && ui::OutputFailed()) return 1;
  return status;
}

}  // namespace cmd
