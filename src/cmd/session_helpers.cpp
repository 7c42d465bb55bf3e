// Steps the session commands share.
#include "cmd/session_helpers.h"

#include <algorithm>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "ui/selector.h"
#include "ui/console.h"
#include "utils/shell.h"

namespace cmd {

std::optional<std::string> currentDirOrReport() {
  errors::Result<std::string> cwd = platform::CurrentDir();
  if (!cwd) {
    ui::Error("✗ Failed to get current directory");
    return std::nullopt;
  }
  return *cwd;
}

std::optional<session::Manager> managerForCurrentDir() {
  std::optional<std::string> cwd = currentDirOrReport();
  if (!cwd) return std::nullopt;
  session::Manager manager = session::NewManager(*cwd);
  if (!inRepositoryOrReport(manager)) return std::nullopt;
  return manager;
}

bool inRepositoryOrReport(const session::Manager& manager) {
  if (!manager.OutsideRepository()) return true;
  ui::Error("✗ Not in a git repository");
  return false;
}

std::optional<std::string> currentBranchOrReport(const session::Manager& manager) {
  errors::Result<std::string> branch = manager.GetCurrentBranch();
  if (!branch) {
    ui::Errorf("✗ Failed to get current branch: {}", branch.error().Message());
    return std::nullopt;
  }
  return *branch;
}

std::optional<std::vector<git::SessionInfo>> listSessionsOrReport(const session::Manager& manager,
                                                                  std::string_view emptyMessage) {
  errors::Result<std::vector<git::SessionInfo>> sessions = manager.ListSessions();
  if (!sessions) {
    ui::Errorf("✗ Failed to list sessions: {}", sessions.error().Message());
    return std::nullopt;
  }
  if (sessions->empty()) {
    ui::Info(emptyMessage);
    return std::nullopt;
  }
  return std::move(*sessions);
}

std::optional<git::SessionInfo> chooseSession(std::vector<git::SessionInfo> sessions) {
  ui::SessionSelector selector = ui::NewSessionSelector(std::move(sessions));
  if (errors::Status st = platform::RunProgram(selector); !st.ok()) {
    ui::Errorf("✗ Failed to run selector: {}", st.error().Message());
    return std::nullopt;
  }
  if (selector.IsQuit()) return std::nullopt;
  return selector.GetSelected();
}

void printErrorWithTip(const errors::Error& err) {
  ui::Errorf("✗ {}", err.Message());
  if (std::string tip = errors::ErrorHint(err); !tip.empty()) ui::Infof("  Tip: {}", tip);
}

void handoffDirectory(const std::string& folder, InstructionsStyle style) {
  errors::Result<bool> handed = utils::HandOffToWrapper(folder);
  if (handed && *handed) return;

  ui::Plain("\ncd " + folder + "\n");
  if (!utils::IsShellIntegrationActive()) {
    ui::PlainLine();
    if (style == InstructionsStyle::InfoFormatNote) {
      ui::Infof("{}", utils::kInactiveNote);
    } else {
      ui::Info(utils::kInactiveNote);
    }
    if (style == InstructionsStyle::Plain) {
      ui::PlainLine(utils::GetShellIntegrationInstructions());
    } else {
      ui::Info(utils::GetShellIntegrationInstructions());
    }
  }
  if (!handed) ui::Warningf("⚠️  Could not hand the folder to the shell wrapper: {}", handed.error().Message());
}

bool workingFolderIsIn(const std::string& folder) {
  errors::Result<std::string> cwd = platform::CurrentDir();
  if (!cwd) return false;
  errors::Result<std::string> here = platform::RealPath(*cwd);
  errors::Result<std::string> there = platform::RealPath(folder);
  return here && there && platform::PathIsWithin(*here, *there);
}

std::vector<std::string> completeSessionNames(const std::vector<std::string>& args, const std::string& toComplete) {
  std::vector<std::string> names;
  if (!args.empty()) return names;
  errors::Result<std::string> cwd = platform::CurrentDir();
  if (!cwd) return names;
  auto sessions = session::NewManager(*cwd).ListSessions();
  if (!sessions) return names;
  for (const git::SessionInfo& s : *sessions) {
    if (s.Name.compare(0, toComplete.size(), toComplete) != 0) continue;
    // The main session and a session slugged "main" share a name; offer it once.
    if (std::find(names.begin(), names.end(), s.Name) != names.end()) continue;
    names.push_back(s.Name);
  }
  return names;
}

}  // namespace cmd
