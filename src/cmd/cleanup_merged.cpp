// cleanup --merged: the sessions whose work is finished, shown in a table and removed
// after one question, each the way `cleanup <name>` removes it.
#include <algorithm>
#include <string>
#include <vector>

#include "cmd/cleanup.h"
#include "cmd/input.h"
#include "cmd/session_helpers.h"
#include "session/finished.h"
#include "ui/console.h"

namespace cmd {
namespace {

// One row of the table: the session, why it is finished, and what becomes of it.
struct Row {
  session::FinishedSession Finished;
  bool Goes = false;          // removed by this run
  bool AskBranch = false;     // its branch goes only when the user says so
  bool DeleteBranch = false;  // the branch goes with it
  std::string Note;           // the last column
};

std::vector<Row> rowsOf(std::vector<session::FinishedSession> finished, bool includeEmpty) {
  std::vector<Row> rows;
  for (session::FinishedSession& f : finished) {
    Row row;
    row.Finished = std::move(f);
    const session::FinishedSession& s = row.Finished;
    const bool empty = s.Reason == session::FinishReason::Empty;
    row.Goes = !s.Locked && (!empty || includeEmpty);
    row.AskBranch = row.Goes && !session::DeletesBranchUnasked(s.Reason);
    row.DeleteBranch = row.Goes && !row.AskBranch;
    if (s.Locked) {
      row.Note = "locked: it stays";
    } else if (empty && !includeEmpty) {
      row.Note = "no commits of its own: it stays (--include-empty removes it)";
    } else if (s.Missing) {
      row.Note = "missing: its folder is gone, git's record of it goes";
    } else if (s.HalfRemoved) {
      row.Note = "half removed: what is left of it goes to the trash";
    } else if (s.Dirty) {
      row.Note = "has uncommitted work (will be stashed)";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The width a text takes on a terminal, one column for each character.
size_t columns(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(std::string_view text, size_t width) {
  return std::string(text) + std::string(width - std::min(width, columns(text)), ' ');
}

void printTable(const std::vector<Row>& rows) {
  size_t nameWidth = columns("SESSION");
  size_t branchWidth = columns("BRANCH");
  size_t reasonWidth = columns("REASON");
  for (const Row& row : rows) {
    nameWidth = std::max(nameWidth, columns(row.Finished.Session.Name));
    branchWidth = std::max(branchWidth, columns(row.Finished.Session.Branch));
    reasonWidth = std::max(reasonWidth, columns(session::ReasonText(row.Finished.Reason)));
  }
  ui::Title("🧹 Finished sessions:");
  ui::PlainLine();
  auto line = [&](std::string_view name, std::string_view branch, std::string_view reason, std::string_view note) {
    std::string text = "  " + padded(name, nameWidth) + "  " + padded(branch, branchWidth) + "  ";
    text += note.empty() ? std::string(reason) : padded(reason, reasonWidth) + "  " + std::string(note);
    ui::Info(text);
  };
  line("SESSION", "BRANCH", "REASON", "");
  for (const Row& row : rows) {
    line(row.Finished.Session.Name, row.Finished.Session.Branch, session::ReasonText(row.Finished.Reason), row.Note);
  }
  ui::PlainLine();
}

}  // namespace

void cleanupFinishedSessions(session::Manager& manager, bool dryRun, bool includeEmpty) {
  errors::Result<std::vector<session::FinishedSession>> found = manager.FindFinishedSessions();
  if (!found.ok()) {
    if (!reportedOutsideRepository(found.error())) {
      ui::Errorf("✗ Failed to find finished sessions: {}", found.error().Message());
    }
    return;
  }
  if (found->empty()) {
    ui::Info("No finished sessions to cleanup");
    return;
  }
  std::vector<Row> rows = rowsOf(std::move(*found), includeEmpty);
  printTable(rows);
  if (dryRun) {
    ui::Info("💡 Dry run: nothing was removed");
    return;
  }
  // The session the shell stands in goes last: the shell is moved out once it is gone.
  std::vector<Row*> going;
  for (Row& row : rows) {
    if (row.Goes) going.push_back(&row);
  }
  if (going.empty()) {
    ui::Info("No finished sessions to remove");
    return;
  }
  std::stable_partition(going.begin(), going.end(),
                        [&](const Row* row) { return !manager.FolderIsWithin(row->Finished.Session.Path); });

  if (!confirmRemoval()) return;
  ui::PlainLine();
  bool asked = false;
  for (Row* row : going) {
    if (!row->AskBranch) continue;
    ui::Plain(fmt::format("Delete branch {}? (y/N): ", row->Finished.Session.Branch));
    row->DeleteBranch = ReadYes();
    asked = true;
  }
  if (asked) ui::PlainLine();
  // The output stopped reaching anyone while the questions were asked: nothing goes.
  if (ui::OutputFailed()) return;

  std::vector<SweepEntry> entries;
  for (const Row* row : going) entries.push_back({row->Finished.Session, row->DeleteBranch});
  SweepOutcome swept = removeInTurn(manager, entries, "finished sessions");
  // The shell stood in a folder that is gone: it goes to the main worktree.
  if (!swept.Stopped && swept.ShellFolderRemoved) {
    handoffDirectory(manager.MainRepoPath().value(), InstructionsStyle::Plain);
  }
}

}  // namespace cmd
