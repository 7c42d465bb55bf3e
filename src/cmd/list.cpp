// The list command: pick a session in the selector and move into it, or print every
// session's state as JSON for scripts.
#include "cmd/commands.h"
#include "cmd/session_helpers.h"
#include "cmd/sessions_json.h"
#include "cmd/setup_commands.h"
#include "ui/console.h"
#include "ui/sink.h"

namespace cmd {
namespace {

// One constant for both the registration in newListCmd and the lookup in listSessions, so the two
// cannot drift apart.
constexpr const char* kJsonFlag = "json";

// The member names are written out by hand here, so a change to what SessionsJson writes needs the
// same change in this text.
constexpr const char* kListLong = R"TXT(List and switch to sessions interactively

With --json, print every session's state as one JSON document instead, for scripts:
{"version": 1, "sessions": [...]}, each session an object with name, branch, path,
main, head, upstream, ahead, behind, upstream_ahead, upstream_behind, upstream_gone,
staged, modified, untracked, conflicted, operation, missing and last_commit. Nothing is
asked and the shell does not move.

Each row gains the session's state after its name and branch as it is read. Keys:
up/down or j/k move, PgUp/PgDn a page, Home/End to the first and last row, Enter or
space choose, q or Esc leave. / starts a filter: typed text keeps the sessions whose
name or branch holds it, in any case; Backspace edits, Esc clears the filter, Enter
chooses the highlighted row.)TXT";

// The document on standard output, and nothing else there: messages go to standard
// error, and a failure leaves standard output empty.
void printSessionsJson() {
  // Set before the manager is opened, since that step can already print a message.
  ui::ScopedSink messages(ui::StandardError());
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;
  errors::Result<std::vector<session::SessionInfo>> sessions = manager->ListSessionsWithDetached();
  if (!sessions) {
    // The general line is printed only when the helper returns false, so one failure is not
    // reported twice.
    if (!reportedOutsideRepository(sessions.error())) {
      ui::Errorf("✗ Failed to list sessions: {}", sessions.error().Message());
    }
    return;
  }
  errors::Result<std::vector<session::SessionStatus>> statuses = manager->SessionStatuses(*sessions);
  if (!statuses) {
    if (!reportedOutsideRepository(statuses.error())) {
      ui::Errorf("✗ Failed to read the sessions' state: {}", statuses.error().Message());
    }
    return;
  }
  // The loop goes on past a failure so that each unreadable session gets its own line: with two of
  // five failing, two lines appear and no document. With no sessions the flag stays true and a
  // document is still written.
  bool complete = true;
  for (const session::SessionStatus& s : *statuses) {
    if (!s.error) continue;
    ui::Errorf("✗ Failed to read the state of session {}: {}", s.Name, s.error->Message());
    complete = false;
  }
  // A document with a state left out would read as that state: none at all.
  if (!complete) return;
  // Names standard output directly, because the sink set above is still in force here.
  ui::StandardOutput().Write(SessionsJson(*statuses));
}

// Failures are not returned: a printed one makes Execute end the run with status 1.
void listSessions(cli::Command& cmd, const std::vector<std::string>&) {
  // Decided before anything interactive, so a script never ends up in the selector.
  if (cmd.GetBool(kJsonFlag)) {
    printSessionsJson();
    return;
  }
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;
  std::optional<std::vector<session::SessionInfo>> sessions = listSessionsOrReport(*manager, "No active sessions");
  if (!sessions) return;
  std::optional<session::SessionInfo> chosen = chooseSessionInSelector(*manager, std::move(*sessions));
  // The folder is checked before the success line, so a session whose folder fails the check is
  // never announced as switched to.
  if (!chosen || !sessionFolderThereOrReport(*chosen)) return;

  ui::Successf("✓ Switched to session: {}", chosen->Name);
  ui::PlainLine("Branch: " + chosen->Branch);
  ui::PlainLine("Location: " + chosen->Path);
  warnIfSetupIncomplete(*chosen);
  handoffDirectory(chosen->Path, InstructionsStyle::Plain);
}

}  // namespace

std::unique_ptr<cli::Command> newListCmd() {
  auto c =
      makeCommand("list", "List and switch to sessions interactively", kListLong, cli::ArgRule::None, 0, listSessions);
  c->AddBoolFlag(kJsonFlag, 0, false, "print every session's state as JSON, and move nothing");
  return c;
}

}  // namespace cmd
