// The setup-incomplete mark, in the worktree's own git folder.
#include "session/setup_marker.h"

#include "git/own_git_dir.h"
#include "platform/env.h"
#include "platform/files.h"

namespace session {
namespace {

// Keeps a session's setup-incomplete state as one file whose presence is the mark and whose text
// is the reason. All four functions find it through markerPath, which gives an empty path when the
// git folder is unknown; only marking treats that as an error.
constexpr const char* kMarkerName = "tandrel-setup-incomplete";
constexpr size_t kMaxReasonBytes = 64 * 1024;

// Empty when the worktree's git folder cannot be told without git.
std::string markerPath(const std::string& sessionPath) {
  std::string gitDir = git::ReadOwnGitDir(sessionPath);
  if (gitDir.empty()) return "";
  return platform::JoinPath({gitDir, kMarkerName});
}

}  // namespace

bool IsSetupIncomplete(const std::string& sessionPath) {
  std::string path = markerPath(sessionPath);
  return !path.empty() && platform::IsRegularFile(path);
}

std::optional<std::string> SetupIncompleteReason(const std::string& sessionPath) {
  std::string path = markerPath(sessionPath);
  if (path.empty() || !platform::IsRegularFile(path)) return std::nullopt;
  errors::Result<std::string> text = platform::ReadWholeFile(path, kMaxReasonBytes);
  // The file alone makes the mark, so an empty or unreadable one still gets a general reason, not
  // the nullopt that means unmarked.
  if (!text.ok() || text->empty()) return std::string("the setup commands did not finish");
  return *text;
}

errors::Status MarkSetupIncomplete(const std::string& sessionPath, const std::string& reason) {
  std::string path = markerPath(sessionPath);
  if (path.empty()) return errors::Error("cannot find the git folder of " + sessionPath);
  // Cut to the limit SetupIncompleteReason reads with: of 70000 bytes the first 65536 are kept.
  return platform::ReplaceWholeFile(path, reason.substr(0, kMaxReasonBytes), 0644);
}

errors::Status ClearSetupIncomplete(const std::string& sessionPath) {
  std::string path = markerPath(sessionPath);
  if (path.empty() || platform::IsNotExist(path)) return {};
  return platform::RemoveEntry(path);
}

}  // namespace session
