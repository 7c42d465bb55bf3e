// Steps the session commands share.
#include "cmd/session_helpers.h"

#include <algorithm>

#include "platform/env.h"
#include "ui/console.h"

namespace cmd {

std::optional<session::Manager> managerForCurrentDir() {
  errors::Result<std::string> cwd = platform::CurrentDir();
  if (!cwd) {
    ui::Error("✗ Failed to get current directory");
    return std::nullopt;
  }
  return session::NewManager(*cwd);
}

void printErrorWithTip(const errors::Error& err) {
  ui::Errorf("✗ {}", err.Message());
  if (std::string tip = errors::ErrorHint(err); !tip.empty()) ui::Infof("  Tip: {}", tip);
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
