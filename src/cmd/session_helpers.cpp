// Steps the session commands share.
#include "cmd/session_helpers.h"

#include <algorithm>

#include "cmd/live_states.h"

#include "platform/files.h"
#include "platform/terminal.h"
#include "text/text.h"
#include "ui/console.h"
#include "ui/live_selector.h"
#include "ui/selector.h"
#include "utils/shell.h"

namespace cmd {

// A folder outside any repository still yields a manager here. That error comes up at the first
// call that asks git, which is why the helpers below test for it themselves.
std::optional<session::Manager> managerForCurrentDir() {
  errors::Result<session::Manager> manager = session::ManagerForWorkingFolder();
  if (!manager) {
    ui::Error("✗ Failed to get current directory");
    return std::nullopt;
  }
  return std::move(*manager);
}

// Callers print their own failure line only on false, so one error is never told twice. An error
// of any other kind prints nothing here.
bool reportedOutsideRepository(const errors::Error& err) {
  if (errors::IsUnsafeRepository(err)) {
    // git's own message, its hint with the command that trusts the folder included.
    std::vector<std::string_view> lines = text::Lines(err.Message());
    // An empty message may give no lines, and front() on an empty vector is undefined.
    ui::Errorf("✗ {}", lines.empty() ? std::string_view() : lines.front());
    // The first line is out already. Blank lines stay blank, without the indent, so git's
    // paragraphs keep their shape.
    for (size_t i = 1; i < lines.size(); ++i) {
      if (text::TrimView(lines[i]).empty()) {
        ui::PlainLine();
      } else {
        ui::Infof("  {}", lines[i]);
      }
    }
    return true;
  }
  if (!errors::IsNotInRepository(err)) return false;
  ui::Error("✗ Not in a git repository");
  return true;
}

// Another kind of failure also gives true, with nothing printed, so true does not promise that the
// main folder could be read.
bool inRepositoryOrReport(session::Manager& manager) {
  errors::Result<std::string> main = manager.MainRepoPath();
  return main.ok() || !reportedOutsideRepository(main.error());
}

std::optional<std::string> currentBranchOrReport(session::Manager& manager) {
  errors::Result<std::string> branch = manager.GetCurrentBranch();
  if (!branch) {
    if (!reportedOutsideRepository(branch.error())) {
      ui::Errorf("✗ Failed to get current branch: {}",
                 errors::Wrap(branch.error(), "failed to get current branch").Message());
    }
    return std::nullopt;
  }
  // A detached head comes back as an engaged optional holding an empty string; only nullopt means
  // failure. Test the optional before the text.
  return *branch;
}

std::optional<std::vector<session::SessionInfo>> listSessionsOrReport(session::Manager& manager,
                                                                      std::string_view emptyMessage) {
  errors::Result<std::vector<session::SessionInfo>> sessions = manager.ListSessions();
  if (!sessions) {
    if (!reportedOutsideRepository(sessions.error())) {
      ui::Errorf("✗ Failed to list sessions: {}", sessions.error().Message());
    }
    return std::nullopt;
  }
  // A list that is returned therefore holds at least one session, but the caller cannot tell
  // "none" from "failed" by the result.
  if (sessions->empty()) {
    ui::Info(emptyMessage);
    return std::nullopt;
  }
  return std::move(*sessions);
}

std::optional<session::SessionInfo> chooseSessionInSelector(session::Manager& manager,
                                                            std::vector<session::SessionInfo> sessions) {
  std::vector<ui::SessionRow> rows;
  rows.reserve(sessions.size());
  // Rows match sessions one for one and in order: the index the selector gives back is used on
  // sessions at the end.
  for (const session::SessionInfo& s : sessions) rows.push_back({s.Name, s.Branch});
  ui::SessionSelector selector = ui::NewSessionSelector(std::move(rows));
  errors::Status st;
  if (platform::TerminalLoopDrawsInPlace()) {
    // The list is drawn at once; each row's state fills in as it is read.
    ui::StateInbox inbox;
    // Locals are destroyed in reverse order, so live and states go before the inbox they were
    // given, and all three before a session is moved out below. Keep the inbox declared first.
    LiveStates states(manager, sessions, inbox);
    ui::LiveSelector live(selector, inbox);
    // The loop gets the wakeup by address, so it has to run inside this block, while the inbox
    // exists.
    st = platform::RunTerminalLoop(live, &inbox.Wakeup());
  } else {
    // Views written one after another (keys from a pipe, a dumb terminal): the names
    // alone, each view as the keys left it.
    st = platform::RunTerminalLoop(selector);
  }
  if (!st.ok()) {
    ui::Errorf("✗ Failed to run selector: {}", st.error().Message());
    return std::nullopt;
  }
  // Leaving is the user's choice, not a failure, so nothing is printed.
  if (selector.IsQuit()) return std::nullopt;
  std::optional<size_t> chosen = selector.GetSelected();
  if (!chosen) return std::nullopt;
  return std::move(sessions[*chosen]);
}

bool sessionFolderThereOrReport(const session::SessionInfo& s) {
  // Only absence is tested; true does not say that the path is a folder or can be read.
  if (!platform::IsNotExist(s.Path)) return true;
  ui::Errorf("✗ The folder of session {} is gone: {}", s.Name, s.Path);
  ui::Infof("  Tip: Remove the session with: tandrel cleanup {}", utils::ShellWord(s.Name));
  return false;
}

void printHookFailure(const session::Manager& manager) {
  const std::optional<session::HookFailure>& hook = manager.CheckoutHookFailure();
  if (!hook) return;
  ui::Warningf("⚠️  The repository's post-checkout hook failed ({}); the session is kept as git made it:", hook->Status);
  for (std::string_view line : text::Lines(hook->Output)) {
    // The trimmed text only decides whether a line is blank; the line itself is printed with its
    // own indentation.
    if (!text::TrimView(line).empty()) ui::PlainLine(fmt::format("  {}", line));
  }
}

namespace {

// Two passes, so an exact match late in the list beats a partial one before it: with sessions
// "my-feature" and "feature", the word "feature" gives the second. The pointer leads into the
// caller's vector and is good only while that vector is unchanged.
const session::SessionInfo* findSessionNamed(const std::vector<session::SessionInfo>& sessions,
                                             const std::string& word) {
  for (const session::SessionInfo& s : sessions) {
    // Name and branch rank equally here: an earlier session whose branch is the word wins over a
    // later one whose name is.
    if (s.Name == word || s.Branch == word) return &s;
  }
  // Every name contains the empty word; it names nothing.
  if (word.empty()) return nullptr;
  for (const session::SessionInfo& s : sessions) {
    // Parts of a branch do not count: "feat/lo" does not find a session named "feat-login" on
    // branch "feat/login".
    if (s.Name.find(word) != std::string::npos) return &s;
  }
  return nullptr;
}

}  // namespace

std::optional<session::SessionInfo> namedSessionOrReport(const std::vector<session::SessionInfo>& sessions,
                                                         const std::string& word) {
  // Returns a copy, so the result does not depend on the list's lifetime.
  if (const session::SessionInfo* found = findSessionNamed(sessions, word)) return *found;
  ui::Errorf("✗ Session '{}' not found", word);
  ui::Info("Available sessions:");
  for (const session::SessionInfo& s : sessions) ui::PlainLine(fmt::format("  {} ({})", s.Name, s.Branch));
  return std::nullopt;
}

void printErrorWithTip(const errors::Error& err) {
  ui::Errorf("✗ {}", err.Message());
  if (std::string tip = errors::ErrorHint(err); !tip.empty()) ui::Infof("  Tip: {}", tip);
}

void handoffDirectory(const std::string& folder, InstructionsStyle style) {
  errors::Result<bool> handed = utils::HandOffToWrapper(folder);
  // The first test asks whether the hand-off went without error, the second whether the folder was
  // taken. A plain false goes on quietly; an error goes on too and is warned of at the end, so the
  // user gets the cd line in both cases.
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

// Failures give an empty list and print nothing, unlike the reporting helpers above, since this
// runs while the user is still typing a command.
std::vector<std::string> completeSessionNames(const std::vector<std::string>& args, const std::string& toComplete) {
  std::vector<std::string> names;
  if (!args.empty()) return names;
  errors::Result<session::Manager> manager = session::ManagerForWorkingFolder();
  if (!manager) return names;
  auto sessions = manager->ListSessions();
  if (!sessions) return names;
  for (const session::SessionInfo& s : *sessions) {
    // The match is case-sensitive, and an empty toComplete keeps every name.
    if (!s.Name.starts_with(toComplete)) continue;
    // The main session and a session slugged "main" share a name; offer it once.
    if (std::find(names.begin(), names.end(), s.Name) != names.end()) continue;
    names.push_back(s.Name);
  }
  return names;
}

}  // namespace cmd
