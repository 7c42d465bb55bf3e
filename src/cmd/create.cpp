// The create command, also the root's own: take a description (the words, or asked for)
// and make a session, from another base or with the uncommitted work along when asked.
#include "cmd/checkout.h"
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

constexpr const char* kCreateLong = R"TXT(Create a new session

The words after create describe the work; without them tandrel asks.

Examples:
  tandrel create fix the login page
  tandrel create --base origin/main hotfix for the release
  tandrel create --carry try another approach)TXT";

constexpr const char* kBaseFlag = "base";
constexpr const char* kCarryFlag = "carry";
constexpr const char* kMoveFlag = "move";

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

// The stash a move saved the uncommitted work in, and how to get it back.
void printSavedStash(const session::CarriedWork& carried) {
  if (carried.StashCommit.empty()) return;
  ui::Recoveryf("💡 Saved uncommitted changes of {} in stash {}; get them back with: git stash apply {}", carried.From,
                carried.StashCommit, carried.StashCommit);
}

// What was done with the uncommitted work, after the session's lines.
void printCarried(const session::CarriedWork& carried, session::CarryWork asked) {
  if (asked == session::CarryWork::Nothing) return;
  if (!carried.Carried) {
    ui::Infof("💡 No uncommitted changes to carry from {}", carried.From);
    return;
  }
  if (asked == session::CarryWork::Copy) {
    ui::Successf("✓ Carried uncommitted changes from {}; they stay there too", carried.From);
    return;
  }
  if (carried.MoveError) {
    ui::Successf("✓ Carried uncommitted changes from {}", carried.From);
    ui::Errorf("✗ {}", carried.MoveError->Message());
  } else {
    ui::Successf("✓ Moved uncommitted changes from {}", carried.From);
  }
  printSavedStash(carried);
}

}  // namespace

void createSession(cli::Command& cmd, const std::vector<std::string>& args) {
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;
  // Before the question: outside a repository there is nothing to make.
  if (!inRepositoryOrReport(*manager)) return;
  // A bad setup file stops the command before anything is asked or made.
  std::optional<session::RepoSetup> setup = loadSetupOrReport(*manager, cmd.GetBool(kNoSetupFlag), "tandrel create --no-setup");
  if (!setup) return;

  session::CreateOptions options;
  if (cmd.GetBool(kMoveFlag)) {
    options.Carry = session::CarryWork::Move;
  } else if (cmd.GetBool(kCarryFlag)) {
    options.Carry = session::CarryWork::Copy;
  }
  // Before the question too: a base that names nothing makes nothing.
  if (cmd.Changed(kBaseFlag)) {
    options.BaseName = cmd.GetString(kBaseFlag);
    errors::Result<std::string> base = manager->ResolveBase(options.BaseName);
    if (!base) {
      ui::Errorf("✗ Unknown base: {}", options.BaseName);
      return;
    }
    options.Base = *base;
  }

  std::string description;
  if (!args.empty()) {
    description = text::Trim(text::Join(args, " "));
  } else {
    ui::Styled(ui::TitleStyle, "🚀 What are you working on? ");
    std::optional<std::string> line = ReadLine();
    if (!line) return;
    description = text::Trim(*line);
  }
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
  errors::Result<session::SessionInfo> created = manager->CreateSession(description, options);
  if (!created) {
    // A move taken back whose stash entry could not be dropped: the entry is told.
    printSavedStash(manager->Carried());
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
  printCarried(manager->Carried(), options.Carry);
  printHookFailure(*manager);
  if (!SetUpNewSession(*manager, *setup, *created, true)) return;
  handoffDirectory(created->Path, InstructionsStyle::Info);
}

std::unique_ptr<cli::Command> newCreateCmd() {
  auto c = makeCommand("create [description...]", "Create a new session", kCreateLong, cli::ArgRule::None, 0,
                       createSession);
  // The words are a description: no file names to offer.
  c->CompleteArgs = [](const std::vector<std::string>&, const std::string&) { return std::vector<std::string>{}; };
  cli::Flag& base = c->AddStringFlag(kBaseFlag, 0, "branch-or-commit", "",
                                     "Start the branch there instead of at HEAD");
  // A base is a branch more often than a commit: the branch names, whatever words came before.
  base.completeValue = [](const std::vector<std::string>&, const std::string& toComplete) {
    return completeBranchNames({}, toComplete);
  };
  c->AddBoolFlag(kCarryFlag, 0, false, "Take the uncommitted changes along (they stay here too)");
  c->AddBoolFlag(kMoveFlag, 0, false, "Take them along, save them in a stash and clear them here");
  c->AddBoolFlag(kNoSetupFlag, 0, false, kNoSetupUsage);
  return c;
}

}  // namespace cmd
