// The trust command: show the repository's own setup and teardown commands, and approve
// them or forget their approval.
#include <fmt/core.h>

#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/session_helpers.h"
#include "cmd/session_setup.h"
#include "cmd/setup_commands.h"
#include "session/trust.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kTrustLong = R"TXT(Approve the setup and teardown commands of this repository's .tandrel.yaml.

The commands of .tandrel.yaml (and of a .tandrel.local.yaml that git tracks) come with
the repository, so they run only once you approved that exact list for this repository.
Any change to them asks again. Your own untracked .tandrel.local.yaml needs no approval.

Examples:
  tandrel trust            # Show the commands and ask
  tandrel trust --yes      # Approve them without asking (for scripts)
  tandrel trust --revoke   # Forget this repository's approval)TXT";

void revoke(const std::string& mainPath) {
  errors::Result<bool> revoked = session::Revoke(mainPath);
  if (!revoked.ok()) {
    ui::Errorf("✗ Failed to forget the approval: {}", revoked.error().Message());
  } else if (*revoked) {
    ui::Success("✓ Forgot the approval of this repository's commands; they are asked about again");
  } else {
    ui::Info("💡 Nothing was approved for this repository");
  }
}

void approve(const std::string& mainPath, const session::RepoSetup& setup) {
  if (errors::Status st = session::Approve(mainPath, setup.ProjectSetup, setup.ProjectTeardown); !st.ok()) {
    ui::Errorf("✗ Failed to approve the commands: {}", st.error().Message());
    return;
  }
  ui::Successf("✓ Approved the commands from {} for this repository", setup.ProjectSource);
}

void trustCommand(cli::Command& cmd, const std::vector<std::string>&) {
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;
  if (!inRepositoryOrReport(*manager)) return;
  const std::string mainPath = manager->MainRepoPath().value();
  if (cmd.GetBool("revoke")) {
    revoke(mainPath);
    return;
  }

  std::optional<session::RepoSetup> setup = loadSetupOrReport(*manager, false, "");
  if (!setup) return;
  if (setup->ProjectSetup.empty() && setup->ProjectTeardown.empty()) {
    ui::Info("💡 This repository's files have no setup or teardown commands that need approval");
    return;
  }
  ui::Titlef("📜 Commands from {}:", setup->ProjectSource);
  printProjectCommands(*setup);
  errors::Result<session::Trust> trust = session::TrustOf(mainPath, setup->ProjectSetup, setup->ProjectTeardown);
  if (trust.ok() && *trust == session::Trust::Approved) {
    ui::Success("✓ These commands are approved for this repository");
    return;
  }
  if (trust.ok() && *trust == session::Trust::Changed) {
    ui::Warningf("⚠️  They changed since you approved them");
  }
  if (cmd.GetBool("yes")) {
    approve(mainPath, *setup);
    return;
  }
  ui::Plain(fmt::format("Run these commands from {}? (y/N): ", setup->ProjectSource));
  if (ReadYes()) {
    approve(mainPath, *setup);
    return;
  }
  ui::Info("Nothing was approved");
}

}  // namespace

std::unique_ptr<cli::Command> newTrustCmd() {
  auto c = makeCommand("trust", "Approve the repository's setup and teardown commands", kTrustLong,
                       cli::ArgRule::None, 0, trustCommand);
  c->AddBoolFlag("yes", 'y', false, "Approve the commands without asking");
  c->AddBoolFlag("revoke", 0, false, "Forget this repository's approval");
  return c;
}

}  // namespace cmd
