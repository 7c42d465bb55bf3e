// The create command, also the root's own: ask for a description and make a session.
#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/session_helpers.h"
#include "cmd/session_setup.h"
#include "platform/interrupt.h"
#include "text/text.h"
#include "ui/console.h"
#include "ui/style.h"
#include "utils/slugify.h"

namespace cmd {
namespace {

// The safe way on from a branch that is already there, perhaps left by a run that was
// killed halfway: the session that holds it, or the command that makes a session from it.
void printWayOnFromBranch(session::Manager& manager, const std::string& branchName) {
  if (auto sessions = manager.ListSessions(); sessions) {
    for (const session::SessionInfo& s : *sessions) {
      if (s.Branch == branchName) {
        // A removal stopped halfway: there is nothing to go to, only a cleanup to finish.
        if (session::IsHalfRemoved(s.Path)) {
          ui::Infof("  Finish removing its session: tandrel cleanup {}", s.Name);
          return;
        }
        // A create killed while git checked out files leaves a session that was never
        // finished: nothing to switch to.
        if (manager.IsUnfinishedCreation(s.Path)) {
          ui::Infof("  Its session {} was never finished (a create was stopped while it checked out files)", s.Name);
          ui::Infof("  Remove it with: tandrel cleanup {}", s.Name);
          return;
        }
        ui::Infof("  Go to its session: tandrel switch {}", s.Name);
        return;
      }
    }
  }
  // git cannot check out a branch of that name; no command would help.
  if (branchName.starts_with('-')) return;
  ui::Infof("  Make a session from it: tandrel checkout {}", branchName);
}

}  // namespace

void createSession(cli::Command& cmd, const std::vector<std::string>&) {
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;
  // Before the question: outside a repository there is nothing to make.
  if (!inRepositoryOrReport(*manager)) return;
  // A bad setup file stops the command before anything is asked or made.
  std::optional<session::RepoSetup> setup = loadSetupOrReport(*manager, cmd.GetBool(kNoSetupFlag), "tandrel create --no-setup");
  if (!setup) return;

  ui::Styled(ui::TitleStyle, "🚀 What are you working on? ");
  std::optional<std::string> line = ReadLine();
  if (!line) return;

  std::string description = text::Trim(*line);
  if (description.empty()) {
    ui::Error("✗ Description cannot be empty");
    return;
  }
  std::string sessionName = utils::Slugify(description);
  // An empty slug would make the store's repository folder itself the session folder.
  if (sessionName.empty()) {
    ui::Error("✗ Description must contain at least one letter or digit (a-z, 0-9)");
    return;
  }

  // With setup files, an interrupt from here to the end of the setup takes the new
  // session back.
  std::optional<platform::InterruptScope> interrupts;
  if (setup->Present) interrupts.emplace();
  errors::Result<session::SessionInfo> created = manager->CreateSession(description);
  if (!created) {
    if (errors::IsBranchExists(created.error())) {
      // The ways on that keep the branch come before the tip that deletes it.
      ui::Errorf("✗ {}", created.error().Message());
      std::string branchName = manager->Config().Branch.Prefix + sessionName;
      ui::Infof("  Branch: {}", branchName);
      printWayOnFromBranch(*manager, branchName);
      ui::Infof("  Tip: {}", errors::ErrorHint(created.error()));
      return;
    }
    printErrorWithTip(created.error());
    return;
  }

  ui::Successf("✓ Created session: {}", created->Name);
  ui::Infof("Branch: {}", created->Branch);
  ui::Infof("Location: {}", session::ShownSessionPath(created->Path));
  printHookFailure(*manager);
  if (!SetUpNewSession(*manager, *setup, *created, true)) return;
  handoffDirectory(created->Path, InstructionsStyle::Info);
}

std::unique_ptr<cli::Command> newCreateCmd() {
  auto c = makeCommand("create", "Create a new session", "", cli::ArgRule::None, 0, createSession);
  c->AddBoolFlag(kNoSetupFlag, 0, false, kNoSetupUsage);
  return c;
}

}  // namespace cmd
