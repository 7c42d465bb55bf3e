// The info command: the program's paths, store counts and version.
#include <optional>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "session/manager.h"
#include "config/config.h"
#include "platform/env.h"
#include "platform/files.h"
#include "session/store.h"
#include "ui/console.h"
#include "version/version.h"

namespace cmd {
namespace {

struct StoreCounts {
  int repoCount = 0;
  int totalWorktrees = 0;
};

// Folders directly in the store are repositories; everything inside those counts as a
// worktree. Links are not followed, and a store that cannot be listed counts nothing.
StoreCounts countStore(const std::string& store) {
  errors::Result<std::vector<std::string>> names = platform::FolderEntries(store);
  if (!names) return {};
  StoreCounts counts;
  for (const std::string& name : *names) {
    const std::string folder = platform::JoinPath({store, name});
    if (platform::EntryAt(folder) != platform::EntryType::Folder) continue;
    ++counts.repoCount;
    if (errors::Result<std::vector<std::string>> entries = platform::FolderEntries(folder)) {
      counts.totalWorktrees += static_cast<int>(entries->size());
    }
  }
  return counts;
}

// The repository around the working folder as the store knows it: its name there (the
// session manager's, so info and the store always agree) and its main folder, also when
// run from a subfolder or a session.
void printCurrentRepository() {
  errors::Result<session::Manager> manager = session::ManagerForWorkingFolder();
  if (!manager) {
    ui::Info("  Could not read the current folder");
    return;
  }
  errors::Result<std::string> name = manager->RepoName();
  errors::Result<std::string> path = manager->MainRepoPath();
  if (!name || !path) {
    const errors::Error& err = name ? path.error() : name.error();
    // Info reports no failure: outside a repository there is simply none to show.
    if (errors::IsNotInRepository(err)) {
      ui::Info("  Not in a git repository");
    } else {
      ui::Infof("  Could not tell the repository: {}", err.Message());
    }
    return;
  }
  ui::Infof("  Name: {}", *name);
  // git names the folder with "/" also on Windows; shown the system's way.
  ui::Infof("  Path: {}", platform::CleanPath(*path));
}

void showInfo(cli::Command&, const std::vector<std::string>&) {
  const std::string configDir = config::ConfigDir();
  const std::string store = session::StoreFolderIn(configDir);

  ui::Title("📊 tandrel Information");
  ui::PlainLine();
  ui::Success("Paths:");
  ui::Infof("  Config directory: {}", configDir);
  ui::Infof("  Worktrees stored in: {}", store);
  ui::PlainLine();

  ui::Success("Current Repository:");
  printCurrentRepository();
  ui::PlainLine();

  ui::Success("Statistics:");
  StoreCounts counts = countStore(store);
  ui::Infof("  Total repositories: {}", counts.repoCount);
  ui::Infof("  Total worktrees: {}", counts.totalWorktrees);
  ui::PlainLine();

  ui::Success("Version:");
  ui::Infof("  tandrel: {}", version::Get().Version);
}

}  // namespace

std::unique_ptr<cli::Command> newInfoCmd() {
  return makeCommand("info", "Show tandrel configuration and paths", "", cli::ArgRule::None, 0, showInfo);
}

}  // namespace cmd
