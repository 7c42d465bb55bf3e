// The root command and the order in which the subcommands are attached.
#include "cmd/commands.h"
#include "ui/console.h"
#include "utils/shell.h"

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
                          cli::ArgRule::None, 0, createSession);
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
  return root;
}

int Execute(const std::vector<std::string>& args) {
  // Before anything starts a child that could inherit the handoff file's name.
  utils::ClaimHandoffFile();
  std::unique_ptr<cli::Command> root = NewRootCmd();
  int status = cli::Execute(*root, args);
  // Output that did not all reach its reader is no success, though the command went on.
  if (status == 0 && ui::OutputFailed()) return 1;
  return status;
}

}  // namespace cmd
