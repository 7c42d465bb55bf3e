// cleanup --merged: which sessions count as finished, each history made with real git,
// what the sweep removes and keeps, and the dry run that changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/worktrees.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HasBranch;
using testing_support::ReadFile;
using testing_support::WriteFile;

// gh as cleanup asks it: each run appends its arguments to $GH_ARGS, then "pr list"
// prints $GH_PR_LIST and exits with $GH_STATUS.
constexpr const char* kGh = R"(#!/bin/sh
printf '%s\n' "$@" -- >> "$GH_ARGS"
[ "$1 $2" = "pr list" ] || exit 1
printf '%s' "$GH_PR_LIST"
exit "${GH_STATUS:-0}"
)";

// A repository "shop" with a bare origin and a stand-in gh first on PATH.
struct Sweep : testing_support::RepoSetup {
  // Declared before origin because members are initialized in declaration order and origin's path
  // is built from this folder. It also holds bin/gh and the log of gh's arguments, all outside the
  // repository so that none of it shows up as a change there.
  testing_support::TempDir side;
  std::string origin = side / "origin.git";

  // Leaves GH_PR_LIST and GH_STATUS to the tests. Where GH_STATUS is unset or empty the script
  // exits 0. The gh script has to be written as executable (0755) to be found through PATH, and
  // NO_COLOR lets the tests compare the output as plain text.
  Sweep() : RepoSetup("shop") {
    env.Git(side.path(), {"init", "-q", "--bare", origin});
    repo.Git({"remote", "add", "origin", origin});
    fs::create_directories(side / "bin");
    WriteFile(side / "bin/gh", kGh, 0755);
    env.PrependPath(side / "bin");
    env.Set("GH_ARGS", side / "gh-args");
    env.Set("NO_COLOR", "1");
  }
  // A commit in `dir` (main's worktree when empty) that writes `content` to `file`.
  void commit(const std::string& file, const std::string& content, const std::string& dir = "") const {
    repo.Write(file, content, dir);
    repo.Commit("write " + file, dir);
  }
  // Naming the ref in full keeps a tag or a remote branch of the same name from being picked. A
  // revision suffix still works: "feature/pr-moved-since~1" gives the commit before that branch's
  // tip.
  std::string tip(const std::string& branch) const { return repo.Git({"rev-parse", "refs/heads/" + branch}); }
  // Everything a dry run must leave as it was.
  std::string state() const {
    // Lists every ref with its commit and upstream, the worktrees with their locks, and the stash
    // entries, so a branch moved, a record pruned or a stash made shows as a difference between
    // two calls.
    return repo.Git({"for-each-ref", "--format=%(refname) %(objectname) %(upstream)"}) + "\n" +
           repo.Git({"worktree", "list", "--porcelain"}) + "\n" + repo.Git({"stash", "list", "--format=%H"});
  }
};

// One session's history, and what the sweep makes of it.
struct History {
  // Names the session, and its branch as feature/<slug>. It is also the key of the paths, tips and
  // table rows, so it has to be unique among the histories.
  std::string slug;
  // Runs after all the sessions exist, with the session's folder as path. The histories run in
  // table order and share one main, so each finds main where the ones before it left it.
  std::function<void(Sweep&, const std::string& path)> make;
  std::string reason;  // the table's reason; empty when the session is not listed
  std::string note;    // the table's last column
  std::string answer;  // to "Delete branch ...?", when it is asked
  // Whether the sweep reports the session as removed. This is apart from branchDeleted, since an
  // "n" to the branch question lets the session go and keeps its branch.
  bool removed = false;
  bool branchDeleted = false;
  bool forced = false;  // the branch went by force: its commit is told
  // Whether a line telling of a saved stash is expected for this session.
  bool stashed = false;
};

const std::string kDirty = "has uncommitted work (will be stashed)";

// Every history writes to files no other one touches, so the merges and picks into the shared main
// cannot conflict with each other. The reasons fall into three kinds: what main's history shows,
// what the upstream shows, and what gh reports.
std::vector<History> histories() {
  auto feature = [](const std::string& slug) { return "feature/" + slug; };
  // The file grows from "one" to "one, two" over two commits, so the combined change is a patch
  // that neither commit has by itself. That is what sets a squash of both apart from a copy of
  // each.
  auto twoCommits = [](Sweep& s, const std::string& path, const std::string& file) {
    s.commit(file, "one\n", path);
    s.commit(file, "one\ntwo\n", path);
  };
  return {
      {"fast-forward",
       [&](Sweep& s, const std::string& path) {
         s.commit("ff.txt", "ff\n", path);
         // --ff-only needs main to be still at the commit the session started from, so this
         // history has to run before those that commit on main.
         s.repo.Git({"merge", "-q", "--ff-only", feature("fast-forward")});
       },
       "merged", "", "", true, true, false, false},
      {"merge-commit",
       [&](Sweep& s, const std::string& path) {
         s.commit("mc.txt", "mc\n", path);
         // Gives main a commit of its own, so the merge joins two lines that have really diverged.
         s.commit("other.txt", "main moved\n");
         s.repo.Git({"merge", "-q", "--no-ff", "-m", "merge", feature("merge-commit")});
       },
       "merged", "", "", true, true, false, false},
      {"rebased",
       [&](Sweep& s, const std::string& path) {
         twoCommits(s, path, "rebased.txt");
         s.commit("before-rebase.txt", "main moved\n");
         // Copies the branch's two commits onto main, oldest first, as a rebase would. The copies
         // have other hashes, so the branch tip is no ancestor of main: the reason is
         // "squash-merged" and the branch has to go by force.
         s.repo.Git({"cherry-pick", "main.." + feature("rebased")});
       },
       "squash-merged", "", "", true, true, true, false},
      {"squashed",
       [&](Sweep& s, const std::string& path) {
         twoCommits(s, path, "squashed.txt");
         // --squash stages the combined change but makes no commit and records no parent. The
         // commit on the next line is therefore an ordinary one, with nothing in it that points at
         // the branch.
         s.repo.Git({"merge", "-q", "--squash", feature("squashed")});
         s.repo.Git({"commit", "-q", "-m", "squashed"});
       },
       "squash-merged", "", "", true, true, true, false},
      {"squashed-then-changed",
       [&](Sweep& s, const std::string& path) {
         s.commit("README.md", "from the session\n", path);
         s.repo.Git({"merge", "-q", "--squash", feature("squashed-then-changed")});
         s.repo.Git({"commit", "-q", "-m", "squashed"});
         // After this, README.md on main no longer matches the session's version, so comparing the
         // present contents would miss the merge. The squash commit in main's history still has
         // the same patch as the session's single commit.
         s.commit("README.md", "main changed it again\n");
       },
       "squash-merged", "", "", true, true, true, false},
      {"squashed-twice-then-changed",  // two commits squashed into one; main then changed their lines
       [&](Sweep& s, const std::string& path) {
         twoCommits(s, path, "twice.txt");
         s.repo.Git({"merge", "-q", "--squash", feature("squashed-twice-then-changed")});
         s.repo.Git({"commit", "-q", "-m", "squashed"});
         // The hardest of the squashes to recognise: the squash commit matches neither of the two
         // commits taken singly, and main's file no longer matches the branch. Only the branch's
         // combined change, compared with main's past commits, still fits.
         s.commit("twice.txt", "main changed both lines\n");
       },
       "squash-merged", "", "", true, true, true, false},
      {"cherry-picked",
       [&](Sweep& s, const std::string& path) {
         twoCommits(s, path, "picked.txt");
         // The older commit is picked first, because the second one's patch builds on the line the
         // first one adds.
         s.repo.Git({"cherry-pick", feature("cherry-picked") + "~1"});
         s.repo.Git({"cherry-pick", feature("cherry-picked")});
         s.commit("picked.txt", "main rewrote it\n");
       },
       "squash-merged", "", "", true, true, true, false},
      {"gone-deleted",
       [&](Sweep& s, const std::string& path) {
         s.commit("gone.txt", "gone\n", path);
         // -u records the upstream in the branch's configuration. That record outlives the
         // deletion on origin, and an upstream that is configured but has no remote-tracking ref
         // is what git calls gone. The commit never reaches main, so the branch can only be
         // deleted by force.
         s.repo.Git({"push", "-q", "-u", "origin", feature("gone-deleted")}, path);
         s.repo.Git({"push", "-q", "origin", "--delete", feature("gone-deleted")});
         s.repo.Git({"fetch", "-q", "--prune", "origin"});
       },
       "upstream gone", "", "y", true, true, true, false},
      {"gone-kept",
       [&](Sweep& s, const std::string& path) {
         s.commit("kept.txt", "kept\n", path);
         s.repo.Git({"push", "-q", "-u", "origin", feature("gone-kept")}, path);
         // Removes just the local remote-tracking ref, which looks the same from this repository
         // while origin keeps the branch. With the answer "n" the session goes, the branch stays,
         // and no line about a deleted branch may appear.
         s.repo.Git({"update-ref", "-d", "refs/remotes/origin/" + feature("gone-kept")});
       },
       "upstream gone", "", "n", true, false, false, false},
      {"pushed",  // its upstream is there: nothing says it is done
       [&](Sweep& s, const std::string& path) {
         s.commit("pushed.txt", "pushed\n", path);
         s.repo.Git({"push", "-q", "-u", "origin", feature("pushed")}, path);
       },
       "", "", "", false, false, false, false},
      {"pr-merged", [&](Sweep& s, const std::string& path) { s.commit("prm.txt", "prm\n", path); },
       "pull request merged", "", "", true, true, true, false},
      {"pr-closed", [&](Sweep& s, const std::string& path) { s.commit("prc.txt", "prc\n", path); },
       "pull request closed", "", "n", true, false, false, false},
      {"pr-open", [&](Sweep& s, const std::string& path) { s.commit("pro.txt", "pro\n", path); }, "", "", "", false,
       false, false, false},
      {"pr-moved-since",  // merged at a commit the branch has moved on from
       [&](Sweep& s, const std::string& path) {
         s.commit("prs.txt", "prs\n", path);
         // The pull request list names the commit before this one as the merged head. This second
         // commit is work the merge did not include, so the session must not be listed even though
         // gh says MERGED.
         s.commit("prs.txt", "more\n", path);
       },
       "", "", "", false, false, false, false},
      {"unmerged", [&](Sweep& s, const std::string& path) { s.commit("own.txt", "own\n", path); }, "", "", "", false,
       false, false, false},
      {"empty-at-main", [](Sweep&, const std::string&) {}, "empty",
       "no commits of its own: it stays (--include-empty removes it)", "", false, false, false, false},
      {"locked",
       [&](Sweep& s, const std::string& path) {
         s.commit("locked.txt", "locked\n", path);
         s.repo.Git({"merge", "-q", "--no-ff", "-m", "merge", feature("locked")});
         // Locked only after its merge, so the session earns its reason and is listed, and the
         // lock alone holds it back.
         s.repo.Git({"worktree", "lock", path});
       },
       "merged", "locked: it stays", "", false, false, false, false},
      {"dirty",
       [&](Sweep& s, const std::string& path) {
         s.commit("dirty.txt", "dirty\n", path);
         s.repo.Git({"merge", "-q", "--no-ff", "-m", "merge", feature("dirty")});
         // Never added to the index, so it is an untracked file, which a stash keeps apart from
         // edits to tracked ones.
         s.repo.Write("notes.txt", "not committed\n", path);
       },
       "merged", kDirty, "", true, true, false, true},
      {"missing",
       [&](Sweep& s, const std::string& path) {
         s.commit("missing.txt", "missing\n", path);
         s.repo.Git({"merge", "-q", "--no-ff", "-m", "merge", feature("missing")});
         // Deletes the folder behind git's back, without a prune: git still lists the worktree,
         // and its branch is still there to delete.
         fs::remove_all(path);
       },
       "merged", "missing: its folder is gone, git's record of it goes", "", true, true, false, false},
      {"half-removed",  // a removal killed halfway: its .git went, a file stayed
       [&](Sweep& s, const std::string& path) {
         s.commit("half.txt", "half\n", path);
         s.repo.Git({"merge", "-q", "--no-ff", "-m", "merge", feature("half-removed")});
         // The .git file is what ties the folder to the repository. Without it git cannot work
         // inside the folder, though half.txt and the other checked-out files remain.
         fs::remove(path + "/.git");
       },
       "merged", "half removed: what is left of it goes to the trash", "", true, true, false, false},
  };
}

// The rows of the table after its heading, each as its words between runs of blanks.
std::map<std::string, std::string> tableRows(const std::string& out) {
  std::map<std::string, std::string> rows;
  // Splits only at two or more blanks, so a cell with single blanks such as "pull request merged"
  // stays whole.
  static const std::regex blanks(" {2,}");
  size_t start = out.find("  SESSION");
  // Without a heading the map is empty, and a caller that looks up a row with [] gets an empty
  // text that matches no expected row.
  if (start == std::string::npos) return rows;
  // The table ends at the first blank line. If there is none, end is npos and substr takes the
  // rest of the output.
  size_t end = out.find("\n\n", start);
  std::string table = out.substr(start, end - start);
  // The first newline is the one that ends the heading, so the heading itself never becomes a row.
  for (size_t at = table.find('\n'); at != std::string::npos;) {
    size_t next = table.find('\n', at + 1);
    // The 3 skips the newline and the two blanks of indent. From "\n  a  feature/a  merged" comes
    // "a | feature/a | merged", stored under "a". On the last row next is npos, the length becomes
    // huge, and substr cuts it at the end of the text.
    std::string line = std::regex_replace(table.substr(at + 3, next - at - 3), blanks, " | ");
    rows[line.substr(0, line.find(" | "))] = line;
    at = next;
  }
  return rows;
}

TEST(CleanupMerged, EachHistoryIsFoundForItsReasonAndOnlyTheFinishedGo) {
  Sweep s;
  std::vector<History> cases = histories();
  std::map<std::string, std::string> paths;
  // Making all the sessions before any history runs means main has not moved when the last one
  // starts. "empty-at-main" then falls behind main without commits of its own, and must still be
  // told apart from a branch that was merged.
  for (const History& h : cases) paths[h.slug] = s.NewSession(h.slug);
  for (const History& h : cases) h.make(s, paths[h.slug]);
  // Can be filled in only now, since it needs the commits the histories have just made. Each line
  // is name, hash and state with tabs between, the form that the --jq filter checked below would
  // print.
  s.env.Set("GH_PR_LIST", "feature/pr-merged\t" + s.tip("feature/pr-merged") + "\tMERGED\n" + "feature/pr-closed\t" +
                              s.tip("feature/pr-closed") + "\tCLOSED\n" + "feature/pr-open\t" +
                              s.tip("feature/pr-open") + "\tOPEN\n" + "feature/pr-moved-since\t" +
                              s.tip("feature/pr-moved-since~1") + "\tMERGED\n");

  // The dry run: every row, and nothing changed.
  const std::string before = s.state();
  auto dry = s.env.Tandrel({"cleanup", "--merged", "--dry-run"}, s.repo.path());
  EXPECT_EQ(dry.status, 0) << dry.out << dry.err;
  EXPECT_EQ(s.state(), before);
  std::map<std::string, std::string> rows = tableRows(dry.out);
  size_t listed = 0;
  for (const History& h : cases) {
    SCOPED_TRACE(h.slug);
    if (h.reason.empty()) {
      EXPECT_FALSE(rows.contains(h.slug)) << dry.out;
      continue;
    }
    ++listed;
    EXPECT_EQ(rows[h.slug],
              h.slug + " | feature/" + h.slug + " | " + h.reason + (h.note.empty() ? "" : " | " + h.note));
  }
  // Catches rows nobody expects, such as one for main. A row that is missing has failed above
  // already, where rows[] added it with an empty text.
  EXPECT_EQ(rows.size(), listed) << dry.out;
  EXPECT_EQ(dry.out.substr(dry.out.rfind("\n\n")), "\n\n💡 Dry run: nothing was removed\n");
  // One gh run for all, asking for every state.
  EXPECT_EQ(ReadFile(s.side / "gh-args"),
            "pr\nlist\n--state\nall\n--limit\n1000\n--json\nheadRefName,headRefOid,state\n--jq\n"
            ".[] | [.headRefName, .headRefOid, .state] | join(\"\\t\")\n--\n");

  // The questions come in list order, after the confirmation.
  std::string input = "\n";
  std::map<std::string, std::string> tips;
  // Answers are matched to questions by position alone, so they must follow git's worktree order
  // and not the order of the cases. Three sessions are asked about: "y" for gone-deleted, "n" for
  // gone-kept and "n" for pr-closed. In the wrong order the sweep would delete the wrong branch.
  for (const auto& wt : testing_support::ListWorktrees(s.repo)) {
    for (const History& h : cases) {
      if (wt.branch == "feature/" + h.slug && !h.answer.empty()) input += h.answer + "\n";
    }
  }
  // Read before the sweep, because a deleted branch no longer resolves and its old commit is
  // needed for the expected "get it back" line.
  for (const History& h : cases) tips[h.slug] = s.tip("feature/" + h.slug);
  auto r = s.env.Tandrel({"cleanup", "--merged"}, s.repo.path(), input);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  size_t removed = 0;
  for (const History& h : cases) {
    SCOPED_TRACE(h.slug);
    const std::string branch = "feature/" + h.slug;
    EXPECT_EQ(r.out.find("Delete branch " + branch + "? (y/N): ") != std::string::npos, !h.answer.empty());
    EXPECT_EQ(r.out.find("✓ Successfully removed: " + h.slug + "\n") != std::string::npos, h.removed) << r.out;
    EXPECT_EQ(fs::exists(paths[h.slug]), !h.removed && h.slug != "missing");
    EXPECT_EQ(HasBranch(s.repo, branch), !h.branchDeleted);
    // Checked in both directions. The squashed, picked, gone and pull request branches that were
    // deleted must print their full commit, while those merged by ancestry, such as "dirty", must
    // not, since main still reaches their commits.
    EXPECT_EQ(r.out.find("💡 Deleted unmerged branch " + branch + " at " + tips[h.slug] +
                         "; get it back with: git branch " + branch + " " + tips[h.slug] + "\n") != std::string::npos,
              h.forced)
        << r.out;
    EXPECT_EQ(r.out.find("💡 Saved uncommitted changes of " + h.slug + " in stash ") != std::string::npos, h.stashed);
    if (h.removed) ++removed;
  }
  // git forgot the missing session, and the stash holds the dirty one's work.
  EXPECT_EQ(s.repo.Git({"worktree", "list"}).find("missing"), std::string::npos);
  EXPECT_NE(r.out.find("💡 half-removed was half-removed already; moved what was left of it to "), std::string::npos);
  // The third parent of a stash commit holds the untracked files, and notes.txt was never added.
  EXPECT_EQ(s.repo.Git({"show", "refs/stash^3:notes.txt"}), "not committed");
  // The number comes from the histories marked as removed, 14 of the 20. Sessions that are listed
  // but stay, "locked" and "empty-at-main", are not counted, and the line still says "All".
  EXPECT_EQ(r.out.substr(r.out.rfind("\n\n")),
            "\n\n✅ All " + std::to_string(removed) + " finished sessions removed successfully!\n");

  // What stayed is not finished, or is kept until asked for.
  auto again = s.env.Tandrel({"cleanup", "--merged", "--include-empty"}, s.repo.path(), "\n");
  rows = tableRows(again.out);
  // With --include-empty the note about staying is gone from the row, while the lock below still
  // holds its session.
  EXPECT_EQ(rows["empty-at-main"], "empty-at-main | feature/empty-at-main | empty");
  EXPECT_EQ(rows["locked"], "locked | feature/locked | merged | locked: it stays");
  EXPECT_NE(again.out.find("✓ Successfully removed: empty-at-main\n"), std::string::npos) << again.out;
  EXPECT_FALSE(HasBranch(s.repo, "feature/empty-at-main"));
  EXPECT_TRUE(fs::exists(paths["locked"]));
}

// The whole table, as it is printed: columns as wide as their longest entry.
TEST(CleanupMerged, TableThenQuestionLikeAll) {
  Sweep s;
  std::string a = s.NewSession("a");
  s.commit("a.txt", "a\n", a);
  // Merged before the second session is made, while main can still be fast-forwarded.
  s.repo.Git({"merge", "-q", "--ff-only", "feature/a"});
  std::string longer = s.NewSession("longer-name");
  s.commit("l.txt", "l\n", longer);
  s.repo.Git({"merge", "-q", "--squash", "feature/longer-name"});
  s.repo.Git({"commit", "-q", "-m", "squash"});
  // Written after the squash, so it is in no commit and the row gets its fourth column.
  s.repo.Write("wip.txt", "wip\n", longer);
  s.env.Set("GH_STATUS", "1");  // not signed in: the reason is not used

  // Git decides the order of the worktrees, so the expected rows are put together from its list.
  // The widths are fixed by the longest entries: "longer-name" has 11 characters, so "a" is
  // followed by 10 blanks of padding and 2 between the columns.
  std::string order;
  for (const auto& wt : testing_support::ListWorktrees(s.repo)) {
    if (wt.branch == "feature/a") order += "  a            feature/a            merged\n";
    if (wt.branch == "feature/longer-name") {
      order += "  longer-name  feature/longer-name  squash-merged  has uncommitted work (will be stashed)\n";
    }
  }
  const std::string table =
      "🧹 Finished sessions:\n"
      "\n"
      "  SESSION      BRANCH               REASON\n" +
      order + "\n";
  // Any text cancels with a message, and the end of input, the empty string here, stops right
  // after the prompt. Both must leave the sessions in place for the run that follows.
  for (const std::string answer : {"no\n", ""}) {
    auto r = s.env.Tandrel({"cleanup", "--merged"}, s.repo.path(), answer);
    EXPECT_EQ(r.out, table + "Press Enter to continue or Ctrl+C to cancel..." +
                         (answer.empty() ? "" : "\nCancelled: nothing was removed (only an empty line continues)\n"));
    EXPECT_TRUE(fs::exists(a));
  }
  auto r = s.env.Tandrel({"cleanup", "--merged"}, s.repo.path(), "\n");
  EXPECT_EQ(r.out.substr(0, table.size()), table);
  EXPECT_FALSE(fs::exists(a) || fs::exists(longer));
  // Both branches went although the input held only the Enter for the confirmation, so neither
  // merged nor squash-merged asks about the branch.
  EXPECT_EQ(s.repo.Git({"branch", "--format=%(refname:short)"}), "main");
}

TEST(CleanupMerged, NothingFinishedAndGhThatCannotTell) {
  Sweep s;
  std::string own = s.NewSession("own");
  s.commit("own.txt", "own\n", own);
  auto r = s.env.Tandrel({"cleanup", "--merged"}, s.repo.path(), "\n");
  EXPECT_EQ(r.out, "No finished sessions to cleanup\n");
  EXPECT_EQ(r.status, 0);
  // gh would say its pull request was merged, but fails (not signed in), or is not there:
  // that reason is not used.
  s.env.Set("GH_PR_LIST", "feature/own\t" + s.tip("feature/own") + "\tMERGED\n");
  // The script still prints the MERGED line and then fails, so this shows that the exit status
  // decides and not the printed text.
  s.env.Set("GH_STATUS", "4");
  r = s.env.Tandrel({"cleanup", "--merged", "--dry-run"}, s.repo.path());
  EXPECT_EQ(r.out, "No finished sessions to cleanup\n");
  fs::remove(s.side / "bin/gh");
  r = s.env.Tandrel({"cleanup", "--merged", "--dry-run"}, s.repo.path());
  EXPECT_EQ(r.out, "No finished sessions to cleanup\n");
  // An empty session is listed but stays, so there is a table with nothing to remove. That ends in
  // "to remove", unlike the "to cleanup" printed when no session is listed at all.
  s.NewSession("empty");
  r = s.env.Tandrel({"cleanup", "--merged"}, s.repo.path(), "\n");
  EXPECT_EQ(r.out.substr(r.out.rfind("\n\n")), "\n\nNo finished sessions to remove\n");
}

// The session the shell stands in goes last, and the shell is sent to the main worktree.
TEST(CleanupMerged, TheShellsOwnSessionGoesLast) {
  Sweep s;
  std::vector<std::string> paths;
  for (const std::string slug : {"one", "two", "three"}) {
    paths.push_back(s.NewSession(slug));
    s.commit(slug + ".txt", slug + "\n", paths.back());
    s.repo.Git({"merge", "-q", "--no-ff", "-m", "merge " + slug, "feature/" + slug});
  }
  // Runs from inside the first session made, so going through the sessions in the order of their
  // creation would remove the shell's folder first.
  auto r = s.env.Tandrel({"cleanup", "--merged"}, paths[0], "\n");
  const std::string name = fs::path(paths[0]).filename().string();
  // One unbroken text from the removal line to the cd line, so a match proves that no other
  // removal comes after the shell's own session.
  const std::string tail = "✓ Successfully removed: " + name +
                           "\n\n✅ All 3 finished sessions removed successfully!\n\ncd " + s.repo.path() + "\n";
  EXPECT_NE(r.out.find(tail), std::string::npos) << r.out;
  for (const std::string& path : paths) EXPECT_FALSE(fs::exists(path));
}

TEST(CleanupMerged, FlagsThatGoWithMergedAlone) {
  Sweep s;
  s.NewSession("one");
  for (const std::string flag : {"--dry-run", "--include-empty"}) {
    auto r = s.env.Tandrel({"cleanup", flag}, s.repo.path(), "\n");
    // The whole output is compared, so the refusal has to come before any menu or question.
    EXPECT_EQ(r.out, "✗ --dry-run and --include-empty go with --merged\n");
    EXPECT_EQ(r.status, 1);
  }
}

// `cleanup <name>` on a session whose folder is gone makes git forget it and asks about
// its branch as usual; the numbered list and --all's list say which sessions are missing.
TEST(CleanupMissing, NamedOrChosen) {
  Sweep s;
  std::string gone = s.NewSession("gone");
  fs::remove_all(gone);
  // The one answer is for the branch: naming the session needs no confirmation. The branch has no
  // commits of its own, so no line about an unmerged branch follows.
  auto r = s.env.Tandrel({"cleanup", "gone"}, s.repo.path(), "y\n");
  EXPECT_EQ(r.out, "Delete branch feature/gone? (y/N): ✓ Cleaned up session: gone\n");
  EXPECT_FALSE(HasBranch(s.repo, "feature/gone"));

  // Chosen by number; another session whose folder is gone stays in git's list.
  gone = s.NewSession("gone");
  fs::remove_all(gone);
  // Two missing sessions at once show that only the chosen record goes. A plain git worktree prune
  // would drop both.
  fs::remove_all(s.NewSession("other"));
  // The menu in git's list order.
  std::string menu = "🗑️  Select session to cleanup:\n\n  1. main (main)\n";
  std::string number;
  int place = 1;
  for (const auto& wt : testing_support::ListWorktrees(s.repo)) {
    if (wt.path == s.repo.path()) continue;
    const std::string name = fs::path(wt.path).filename().string();
    // Main holds number 1, so the first other worktree gets 2. The number to type is taken from
    // the same walk that builds the expected menu.
    const std::string n = std::to_string(++place);
    if (name == "gone") number = n;
    menu += "  " + n + ". " + name + " (" + wt.branch +
            ")\n"
            "     missing: its folder is gone, cleanup removes git's record of it\n";
  }
  r = s.env.Tandrel({"cleanup"}, s.repo.path(), number + "\nn\n");
  EXPECT_EQ(r.out,
            menu + "\nEnter number (or q to quit): Delete branch feature/gone? (y/N): ✓ Cleaned up session: gone\n");
  EXPECT_EQ(s.repo.Git({"worktree", "list"}).find("gone"), std::string::npos);
  EXPECT_NE(s.repo.Git({"worktree", "list"}).find("other"), std::string::npos);
  EXPECT_TRUE(HasBranch(s.repo, "feature/gone"));

  // Enter confirms the list, then "n" keeps the branch of "other". The session "gone" is absent
  // from this list though its branch still exists, because git's record of it went in the step
  // before.
  r = s.env.Tandrel({"cleanup", "--all"}, s.repo.path(), "\nn\n");
  EXPECT_EQ(r.out.substr(0, r.out.find("Press")),
            "⚠️  You are about to remove the following worktrees:\n\n  • other (feature/other)\n"
            "     missing: its folder is gone, cleanup removes git's record of it\n\n");
  EXPECT_EQ(s.repo.Git({"worktree", "list"}).find("other"), std::string::npos);
}

}  // namespace

namespace {

// Each session of the sweep goes as `cleanup <name>` takes it: its teardown first (the
// user's own, from .tandrel.local.yaml), unless --no-teardown; a dry run runs none.
TEST(CleanupMerged, TeardownRunsForEachSessionThatGoes) {
  Sweep s;
  // The teardown leaves its trace beside the main worktree, outside every session, so that it
  // outlasts the removal. The session's name in the file name tells which teardown ran.
  s.repo.Write(".tandrel.local.yaml", "teardown:\n  - touch \"$TANDREL_MAIN_PATH/../down-$TANDREL_SESSION\"\n");
  auto mergedSession = [&](const std::string& slug) {
    std::string path = s.NewSession(slug);
    s.commit(slug + ".txt", slug + "\n", path);
    s.repo.Git({"merge", "-q", "--no-ff", "-m", "merge " + slug, "feature/" + slug});
    return path;
  };
  auto trace = [&](const std::string& slug) { return fs::path(s.repo.path()).parent_path() / ("down-" + slug); };
  mergedSession("one");
  mergedSession("two");

  // Comes before the real sweep, whose traces would otherwise hide a teardown run by the dry run.
  auto dry = s.env.Tandrel({"cleanup", "--merged", "--dry-run"}, s.repo.path());
  EXPECT_FALSE(fs::exists(trace("one")) || fs::exists(trace("two"))) << dry.out << dry.err;
  auto r = s.env.Tandrel({"cleanup", "--merged"}, s.repo.path(), "\n");
  EXPECT_NE(r.out.find("✅ All 2 finished sessions removed successfully!"), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(fs::exists(trace("one")) && fs::exists(trace("two")));

  // Made only after the first sweep, which would have removed it and run its teardown.
  std::string three = mergedSession("three");
  r = s.env.Tandrel({"cleanup", "--merged", "--no-teardown"}, s.repo.path(), "\n");
  EXPECT_FALSE(fs::exists(three));
  EXPECT_FALSE(fs::exists(trace("three")));
}

}  // namespace
