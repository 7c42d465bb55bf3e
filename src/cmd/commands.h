// The command tree's builders and the handlers shared between commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"

namespace cmd {

// The root with every subcommand attached, in the order help and dispatch rely on.
std::unique_ptr<cli::Command> NewRootCmd();
// Builds the tree and runs the parser over the words after the program's name.
int Execute(const std::vector<std::string>& args);
// The manual page tandrel(1) in roff, of the whole tree as Execute builds it.
std::string ManPageText();

std::unique_ptr<cli::Command> newCreateCmd();
std::unique_ptr<cli::Command> newCheckoutCmd();
std::unique_ptr<cli::Command> newListCmd();
std::unique_ptr<cli::Command> newSwitchCmd();
std::unique_ptr<cli::Command> newWorkCmd();
std::unique_ptr<cli::Command> newCleanupCmd();
std::unique_ptr<cli::Command> newRebaseCmd();
std::unique_ptr<cli::Command> newFanoutCmd();
std::unique_ptr<cli::Command> newInfoCmd();
std::unique_ptr<cli::Command> newConfigCmd();
std::unique_ptr<cli::Command> newPRCmd();
std::unique_ptr<cli::Command> newShellInitCmd();
std::unique_ptr<cli::Command> newVersionCmd();
std::unique_ptr<cli::Command> newSetupCmd();
std::unique_ptr<cli::Command> newTrustCmd();

// The root's handler and that of `create`.
void createSession(cli::Command& cmd, const std::vector<std::string>& args);

// Makes a command definition in one expression.
std::unique_ptr<cli::Command> makeCommand(std::string use, std::string shortText, std::string longText,
                                          cli::ArgRule rule, int count, cli::Handler run);

}  // namespace cmd
