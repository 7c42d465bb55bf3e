// The exit status of every command: 1 after a line that says it failed (the line itself as
// it always was), 0 for a success, for nothing to do and for leaving a list or a question,
// the command's own status from work; and the shell wrappers pass it on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/sessions.h"
#include "support/shells.h"

namespace {

namespace fs = std::filesystem;
using testing_support::InteractiveShell;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kPrompt = "🚀 What are you working on? ";

// Where a case runs.
enum class Where { Repo, Session, Outside };

// A repository "proj" with its main session and a session alpha; a folder outside any
// repository.
struct StatusFixture : testing_support::RepoSetup {
  // Every row starts with alpha present; rows about having no other session remove its worktree
  // again in their setup.
  StatusFixture() { alpha = NewSession("alpha"); }
  std::string dir(Where where) const {
    if (where == Where::Session) return alpha;
    if (where == Where::Outside) return outside.path();
    return repo.path();
  }
  std::string alpha;
  // `outside` serves as a working folder and `side` as a replacement PATH folder. As fixture
  // members, both still exist while the command runs.
  TempDir outside, side;
};

// Rows fill this aggregate by position, so the field order is part of every row. A row with a
// setup has to spell out `where` too, even when it is Where::Repo. A new field belongs at the end
// with a default, or existing rows shift.
struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  // The whole output, given the fixture (for its folders).
  std::function<std::string(const StatusFixture&)> out;
  // Without an initializer here, a row that stopped before this field would expect 0.
  int status;
  Where where = Where::Repo;
  // Runs before the command.
  std::function<void(StatusFixture&)> setup = {};
};

// For output that names no folder. The string is captured by value, since callers pass temporaries
// such as kPrompt + "..." that are gone before the function is called.
std::function<std::string(const StatusFixture&)> text(std::string s) {
  return [s](const StatusFixture&) { return s; };
}

// This text and the two below spell out exactly the sessions main and alpha, so adding a session
// to StatusFixture changes all three.
const std::string kNoSuchSession =
    "✗ Session 'nosuch' not found\nAvailable sessions:\n  main (main)\n  alpha (feature/alpha)\n";
// Both the row that sends q and the row whose input ends at once expect exactly this, so leaving
// the list prints nothing more.
const std::string kList =
    "📂 Select session to switch to:\n\n→ main (main)\n  alpha (feature/alpha)\n\n"
    "↑/↓/j/k: navigate • enter/space: select • q/esc: quit\n"
    "/: filter • pgup/pgdn: page • home/end: first/last\n";
// Ends without a newline. Piped input is not echoed, so the answer "9\n" puts "✗ Invalid
// selection" directly after "(or q to quit): ".
const std::string kCleanupMenu =
    "🗑️  Select session to cleanup:\n\n  1. main (main)\n  2. alpha (feature/alpha)\n\nEnter number (or q to quit): ";

// The fixture is built inside the loop, so a locked worktree, a detached HEAD or a changed PATH
// never reaches the next row. The checks are EXPECT, not ASSERT, so one failing row does not stop
// those after it.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Adds the row's name to a failure message; the checks below sit on the same lines for every
    // row.
    SCOPED_TRACE(c.name);
    StatusFixture f;
    // Nothing here is to end in a folder or note of the shell integration.
    f.env.Set("TANDREL_SHELL_WRAPPER", "1");
    // Most rows leave setup empty, and calling an empty std::function throws
    // std::bad_function_call.
    if (c.setup) c.setup(f);
    auto r = f.env.Tandrel(c.args, f.dir(c.where), c.input);
    // Compared in full, not searched for a part, and only r.out is read: the failure lines are
    // expected there.
    EXPECT_EQ(r.out, c.out(f));
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(ExitStatus, EveryFailureLineEndsWithStatusOne) {
  const std::vector<Case> cases = {
      {"create: empty description", {}, "\n", text(kPrompt + "✗ Description cannot be empty\n"), 1},
      {"create: no letter or digit",
       {"create"},
       "!!!\n",
       text(kPrompt + "✗ Description must contain at least one letter or digit (a-z, 0-9)\n"),
       1},
      {"create: outside a repository", {}, "add login\n", text("✗ Not in a git repository\n"), 1, Where::Outside},
      {"checkout: no such branch",
       {"checkout", "nope"},
       "",
       text("✗ branch not found: nope\n  Tip: Use 'git branch -a' to see available branches\n"),
       1},
      {"checkout: no letter or digit",
       {"checkout", "_"},
       "",
       text("✗ Branch name must contain at least one letter or digit (a-z, 0-9): _\n"),
       1},
      {"list: outside a repository", {"list"}, "", text("✗ Not in a git repository\n"), 1, Where::Outside},
      {"switch: no such session", {"switch", "nosuch"}, "", text(kNoSuchSession), 1},
      {"work: no such session", {"work", "-s", "nosuch", "--", "touch", "marker"}, "", text(kNoSuchSession), 1},
      {"work: outside a repository", {"work", "--", "true"}, "", text("✗ Not in a git repository\n"), 1,
       Where::Outside},
      {"cleanup: no such session", {"cleanup", "nosuch"}, "", text("✗ Session not found: nosuch\n"), 1},
      {"cleanup: the main session",
       {"cleanup", "main"},
       "",
       [](const StatusFixture& f) {
         return "✗ Cannot cleanup the main session: " + f.repo.path() + " is the repository's main worktree\n";
       },
       1},
      // One removal of several failed: the others are done, and the run still failed.
      {"cleanup --all: one removal refused",
       {"cleanup", "--all"},
       "\ny\n",
       [](const StatusFixture& f) {
         // beta is created by this row's setup and has no field in the fixture, so its path is
         // built as alpha's sibling.
         std::string beta = (fs::path(f.alpha).parent_path() / "beta").string();
         // The input "\ny\n" answers two questions: the empty line is the Enter, the y is for the
         // branches. alpha goes and the locked beta stays, hence "1 out of 2" and still status 1.
         return "⚠️  You are about to remove the following worktrees:\n\n  • alpha (feature/alpha)\n"
                "  • beta (feature/beta)\n\nPress Enter to continue or Ctrl+C to cancel...\n"
                "Delete associated branches as well? (y/N): \n✓ Successfully removed: alpha\n"
                "✗ Failed to remove beta: " + beta + " is locked (in use); unlock it first with: git worktree unlock " +
                beta + "\n\nRemoved 1 out of 2 worktrees\n✓ Switched to main branch\n";
       },
       1,
       Where::Repo,
       [](StatusFixture& f) {
         // NewSession is evaluated first, as an argument, and returns the path that is then
         // locked. The reason "in use" comes back in the expected message.
         f.repo.Git({"worktree", "lock", "--reason", "in use", f.NewSession("beta")});
       }},
      {"cleanup: invalid selection", {"cleanup"}, "9\n", text(kCleanupMenu + "✗ Invalid selection\n"), 1},
      {"rebase: no such worktree",
       {"rebase", "nosuch"},
       "",
       [](const StatusFixture& f) {
         // Here the worktree is listed under its branch, feature/alpha, where the session lists
         // above say alpha.
         return "✗ Worktree 'nosuch' not found\nAvailable worktrees:\n  main (main)\n    Path: " + f.repo.path() +
                "\n  feature/alpha (feature/alpha)\n    Path: " + f.alpha + "\n";
       },
       1},
      {"rebase: onto itself", {"rebase", "main"}, "", text("✗ Cannot rebase main onto itself\n"), 1},
      {"fanout: detached HEAD",
       {"fanout"},
       "",
       text("✗ Failed to get current branch: not on a branch (detached HEAD)\n"),
       1,
       Where::Repo,
       [](StatusFixture& f) { f.repo.Git({"checkout", "-q", "--detach"}); }},
      {"fanout: outside a repository", {"fanout"}, "", text("✗ Not in a git repository\n"), 1, Where::Outside},
      {"config: unreadable settings",
       {"config"},
       "",
       [](const StatusFixture& f) {
         return "✗ Failed to load config: " + f.env.home() +
                "/.tandrel/config.yaml: line 2: ui.show_emoji must be true or false, not \"sometimes\"\n";
       },
       1,
       Where::Repo,
       [](StatusFixture& f) {
         fs::create_directories(f.env.home() + "/.tandrel");
         WriteFile(f.env.home() + "/.tandrel/config.yaml", "ui:\n  show_emoji: sometimes\n");
       }},
      {"config init: a folder where the file belongs",
       {"config", "init"},
       "",
       [](const StatusFixture& f) {
         // The setup makes a folder named config.yaml, so reading it as a file fails with the
         // system's "Is a directory".
         return "✗ Failed to create config: could not keep the settings file: read " + f.env.home() +
                "/.tandrel/config.yaml: Is a directory\n";
       },
       1,
       Where::Repo,
       [](StatusFixture& f) { fs::create_directories(f.env.home() + "/.tandrel/config.yaml"); }},
      {"pr: gh missing",
       {"pr"},
       "",
       text("✗ GitHub CLI (gh) is not installed or not in PATH\n  Install GitHub CLI: https://cli.github.com\n"),
       1,
       Where::Session,
       [](StatusFixture& f) {
         // A PATH with git and nothing else.
         fs::create_symlink(f.env.LookPath("git"), f.side / "git");
         // Replaces PATH instead of adding to it, so a gh installed on the machine is not found,
         // while git still is through the link.
         f.env.Set("PATH", f.side.path());
       }},
  };
  runCases(cases);
}

// The first row differs from "create: empty description" only in its input: "" ends before any
// answer and gives 0, while "\n" is an empty answer and gives 1. The rows with nothing to remove
// or fan out to delete alpha's worktree through git itself, which leaves main alone.
TEST(ExitStatus, SuccessNothingToDoAndLeavingEndWithZero) {
  const std::vector<Case> cases = {
      {"create: input ends at the question", {}, "", text(kPrompt), 0},
      {"switch", {"switch", "alpha"}, "",
       [](const StatusFixture& f) {
         return "✓ Switched to session: alpha\nBranch: feature/alpha\nLocation: " + f.alpha + "\n\ncd " + f.alpha + "\n";
       },
       0},
      {"work: leaving the list", {"work", "touch", "marker"}, "q", text(kList), 0},
      {"list: input ends", {"list"}, "", text(kList), 0},
      {"cleanup: leaving the question", {"cleanup"}, "q\n", text(kCleanupMenu), 0},
      {"cleanup --all: nothing to remove", {"cleanup", "--all"}, "\ny\n", text("No worktree sessions to cleanup\n"), 0,
       Where::Repo, [](StatusFixture& f) { f.repo.Git({"worktree", "remove", f.alpha}); }},
      {"fanout: no other worktree", {"fanout"}, "", text("No other worktrees found to fanout to\n"), 0, Where::Repo,
       [](StatusFixture& f) { f.repo.Git({"worktree", "remove", f.alpha}); }},
      {"help with an unknown topic", {"help", "nothing"}, "", text(""), 0},
  };
  runCases(cases);
}

}  // namespace
