// The list command: the selector on a real terminal, a choice and the handoff, leaving.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "support/harness.h"
#include "support/pty.h"
#include "support/fixtures.h"
#include "support/shells.h"
#include "support/worktrees.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtyProcess;
using testing_support::Repo;
using testing_support::TestEnv;

constexpr const char* kRestore = "\x1b[?2004l\x1b[?7h\x1b[?25h";
constexpr const char* kHelp = "↑/↓/j/k: navigate • enter/space: select • q/esc: quit";
// The list's last line: a list drawn to here is whole.
constexpr const char* kMoreHelp = "/: filter • pgup/pgdn: page • home/end: first/last";

struct Session {
  std::string name;
  std::string branch;
  std::string path;
};

// A repository "proj" with sessions made by plain git in the worktree store; `rows` lists
// them as the selector shows them (git's order, main first).
class ListTest : public testing_support::RepoTest {
 protected:
  void addSessions(std::initializer_list<std::string> slugs) {
    for (const std::string& slug : slugs) NewSession(slug);
    rows.clear();
    rows.push_back({"main", "main", repo.path()});
    // git lists worktrees in its own order: read it back.
    for (const auto& wt : testing_support::ListWorktrees(repo)) {
      if (wt.path == repo.path()) continue;
      std::string name = wt.path.substr(wt.path.rfind('/') + 1);
      rows.push_back({name, "feature/" + name, wt.path});
    }
  }

  std::vector<Session> rows;
};

void expectRestored(const PtyProcess& p) {
  struct termios now = p.Termios();
  struct termios fresh = PtyProcess::FreshTermios();
  EXPECT_EQ(now.c_iflag, fresh.c_iflag);
  EXPECT_EQ(now.c_oflag, fresh.c_oflag);
  EXPECT_EQ(now.c_lflag, fresh.c_lflag);
}

TEST_F(ListTest, DrawsStyledChoosesAndHandsOff) {
  addSessions({"alpha"});
  PtyProcess p(env, {testing_support::TandrelBin(), "list"}, repo.path());
  ASSERT_TRUE(p.WaitFor(kHelp)) << p.Output();
  std::string first = fmt::format(
      "\x1b[?25l\x1b[?7l\x1b[?2004h\r"
      "\x1b[1;38;5;205m📂 Select session to switch to:\x1b[0m\x1b[K\r\n\x1b[K\r\n"
      "\x1b[1;38;5;202m→ main (main)\x1b[0m\x1b[K\r\n"
      "  {} ({})\x1b[K\r\n\x1b[K\r\n"
      "\x1b[38;5;241m{}\x1b[0m\x1b[K\r\n"
      "\x1b[38;5;241m{}\x1b[0m\x1b[K\x1b[J",
      rows[1].name, rows[1].branch, kHelp, kMoreHelp);
  // The first drawing holds names and branches only; the states come after it.
  ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
  EXPECT_EQ(p.Output().substr(0, first.size()), first);
  EXPECT_EQ(p.Termios().c_lflag & (ICANON | ECHO | ISIG), 0u);

  p.Write("j");
  ASSERT_TRUE(p.WaitFor("\x1b[1;38;5;202m→ alpha (feature/alpha)\x1b[0m")) << p.Output();
  EXPECT_NE(p.Output().find("\r\n  main (main)"), std::string::npos);
  p.Write("\r");
  ASSERT_EQ(p.Wait(), 0);
  std::string out = p.Output();
  std::string end = fmt::format(
      "\r\x1b[6A\x1b[J{}"
      "\x1b[32m✓ Switched to session: alpha\r\n\x1b[0m"
      "Branch: feature/alpha\r\n"
      "Location: {}\r\n"
      "\r\ncd {}\r\n"
      "\r\n\x1b[34m💡 Note: Shell integration is not active.\x1b[0m\r\n"
      "To enable automatic directory switching, add this to your ~/.bashrc:\r\n",
      kRestore, rows[1].path, rows[1].path);
  ASSERT_NE(out.find(end), std::string::npos) << out;
  EXPECT_EQ(out.rfind("  source ~/.bashrc\r\n"), out.size() - 20) << out;
  expectRestored(p);
}

TEST_F(ListTest, KeysMoveAndChoose) {
  addSessions({"alpha", "beta"});
  struct Case {
    std::vector<std::string> writes;  // each one waits for the drawing it causes
    int chosen;
  } cases[] = {
      {{"\r"}, 0},
      {{" "}, 0},
      {{"j", "j", "j", "\r"}, 2},
      {{"\x1b[B", "\x1b[B", "\x1b[A", " "}, 1},
      {{"k", "j", "\x1bOB", "k", "\r"}, 1},
      {{"J", "K", "Q", "\x1bj", "\x1b[200~jq\x1b[201~", "\r"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.writes));
    env.Set("TANDREL_SHELL_WRAPPER", "1");
    PtyProcess p(env, {testing_support::TandrelBin(), "list"}, repo.path());
    ASSERT_TRUE(p.WaitFor(kHelp)) << p.Output();
    for (const std::string& w : c.writes) p.Write(w);
    ASSERT_EQ(p.Wait(), 0);
    const Session& s = rows[static_cast<size_t>(c.chosen)];
    std::string tail = fmt::format("Location: {}\r\n\r\ncd {}\r\n", s.path, s.path);
    EXPECT_EQ(p.Output().substr(p.Output().size() - tail.size()), tail) << p.Output();
    EXPECT_NE(p.Output().find("✓ Switched to session: " + s.name), std::string::npos);
  }
}

TEST_F(ListTest, LeavingPrintsNothing) {
  addSessions({"alpha"});
  for (const char* key : {"q", "\x1b", "\x03"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    PtyProcess p(env, {testing_support::TandrelBin(), "list"}, repo.path());
    ASSERT_TRUE(p.WaitFor(kHelp)) << p.Output();
    p.Write("j");
    ASSERT_TRUE(p.WaitFor("→ alpha")) << p.Output();
    p.Write(key);
    ASSERT_EQ(p.Wait(), 0);
    // The list is cleared, the terminal restored, and nothing follows.
    std::string end = std::string("\r\x1b[6A\x1b[J") + kRestore;
    EXPECT_EQ(p.Output().substr(p.Output().size() - end.size()), end) << p.Output();
    expectRestored(p);
  }
}

TEST_F(ListTest, OnlyTheMainSession) {
  addSessions({});
  TestEnv& e = env;
  e.Set("TANDREL_SHELL_WRAPPER", "1");
  auto r = e.Tandrel({"list", "ignored", "words"}, repo.path(), "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, fmt::format("📂 Select session to switch to:\n\n→ main (main)\n\n{}\n{}\n"
                               "✓ Switched to session: main\nBranch: main\nLocation: {}\n\ncd {}\n",
                               kHelp, kMoreHelp, repo.path(), repo.path()));
}

// Keys from a pipe: read as they come, nothing drawn but the list itself.
TEST_F(ListTest, KeysFromAPipe) {
  addSessions({"alpha"});
  std::string list =
      fmt::format("📂 Select session to switch to:\n\n→ main (main)\n  alpha (feature/alpha)\n\n{}\n{}", kHelp,
                  kMoreHelp);
  // All keys are there at once: they are handled before the list would be drawn again.
  auto r = env.Tandrel({"list"}, repo.path(), "j\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind(fmt::format("{}\n✓ Switched to session: alpha\nBranch: feature/alpha\nLocation: {}\n\ncd {}\n\n"
                                    "💡 Note: Shell integration is not active.\n",
                                    list, rows[1].path, rows[1].path),
                        0),
            0u)
      << r.out;
  // End of input before a choice leaves like "q".
  for (const char* input : {"", "jjk", "\x1b"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(input)));
    auto q = env.Tandrel({"list"}, repo.path(), input);
    EXPECT_EQ(q.status, 0);
    EXPECT_EQ(q.out.find("✓"), std::string::npos) << q.out;
    EXPECT_EQ(q.out.back(), '\n');
    EXPECT_EQ(q.err, "");
  }
}

// Under the shell wrapper standard output is a pipe: plain drawing through it, keys from
// the terminal, the handoff last.
TEST_F(ListTest, UnderTheWrapperDrawsPlainThroughThePipe) {
  addSessions({"alpha"});
  env.Set("TANDREL_SHELL_WRAPPER", "1");
  PtyProcess p(env, {testing_support::TandrelBin(), "list"}, repo.path(), PtyOptions{24, 80, true});
  ASSERT_TRUE(p.WaitFor(kHelp)) << p.Output();
  EXPECT_NE(p.Output().find("\r📂 Select session to switch to:\x1b[K\r\n\x1b[K\r\n→ main (main)\x1b[K\r\n"),
            std::string::npos)
      << p.Output();
  EXPECT_EQ(p.Termios().c_lflag & (ICANON | ECHO), 0u);
  p.Write("j");
  ASSERT_TRUE(p.WaitFor("→ alpha")) << p.Output();
  p.Write("\r");
  ASSERT_EQ(p.Wait(), 0);
  std::string tail = fmt::format("{}✓ Switched to session: alpha\nBranch: feature/alpha\nLocation: {}\n\ncd {}\n",
                                 kRestore, rows[1].path, rows[1].path);
  EXPECT_EQ(p.Output().substr(p.Output().size() - tail.size()), tail) << p.Output();
  EXPECT_EQ(p.TerminalOutput(), "");
  expectRestored(p);
}

TEST_F(ListTest, LongListInASmallTerminal) {
  std::vector<std::string> slugs;
  for (int i = 0; i < 30; ++i) slugs.push_back(fmt::format("s{:02}", i));
  for (const std::string& s : slugs) NewSession(s);
  addSessions({});
  ASSERT_EQ(rows.size(), 31u);
  env.Set("TANDREL_SHELL_WRAPPER", "1");
  PtyProcess p(env, {testing_support::TandrelBin(), "list"}, repo.path(), PtyOptions{10, 40, false});
  ASSERT_TRUE(p.WaitFor(kHelp)) << p.Output();
  ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
  // Ten rows: heading, empty line, five sessions, empty line, two lines of help.
  EXPECT_NE(p.Output().find(fmt::format("  {} (", rows[4].name)), std::string::npos);
  EXPECT_EQ(p.Output().find(fmt::format("  {} (", rows[5].name)), std::string::npos);
  for (int i = 0; i < 20; ++i) {
    p.Write("j");
    ASSERT_TRUE(p.WaitFor(fmt::format("→ {} (", rows[static_cast<size_t>(i + 1)].name))) << p.Output();
  }
  p.Write("\r");
  ASSERT_EQ(p.Wait(), 0);
  const std::string& out = p.Output();
  // Every redraw goes back exactly over the ten lines of the one before: one for each
  // key, and one for each state that came in between.
  std::regex up("\x1b\\[([0-9]+)A");
  int redraws = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), up); it != std::sregex_iterator(); ++it) {
    EXPECT_EQ((*it)[1].str(), "9");
    ++redraws;
  }
  EXPECT_GE(redraws, 21);
  std::string tail = fmt::format("cd {}\r\n", rows[20].path);
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST_F(ListTest, NoSessionsAndFailures) {
  // A detached main worktree and an empty store: nothing to list.
  env.Git(repo.path(), {"checkout", "-q", "--detach"});
  auto r = env.Tandrel({"list"}, repo.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "No active sessions\n");

  env.Git(repo.path(), {"checkout", "-q", "main"});
  auto closed = env.Run({"sh", "-c", "exec \"$0\" list <&-", testing_support::TandrelBin()}, repo.path());
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.out, "✗ Failed to run selector: standard input is closed\n");

  auto outside = env.Tandrel({"list"}, env.home());
  EXPECT_EQ(outside.status, 1);
  EXPECT_EQ(outside.out, "✗ Not in a git repository\n");
}

// Control characters in a session's folder and branch reach the terminal escaped, in the
// list and in the lines after the choice; the shell wrapper gets the folder's exact bytes.
TEST_F(ListTest, ControlCharactersAreShownEscapedAndHandedOffExactly) {
  const std::string slug = "evil\x1b]0;pwned\x07\x1b[2J";
  const std::string shownSlug = "evil\\e]0;pwned\\x07\\e[2J";
  const std::string branch = "feature/c1\u009b31m";
  const std::string shownBranch = "feature/c1\\u009b31m";
  std::string path = testing_support::AddSession(env, repo, slug, branch);
  std::string shownPath = path.substr(0, path.size() - slug.size()) + shownSlug;
  testing_support::TempDir side;
  std::string handoff = side / "handoff";
  testing_support::WriteFile(handoff, "");
  env.Set("TANDREL_SHELL_WRAPPER", "1");
  env.Set("TANDREL_HANDOFF_FILE", handoff);

  PtyProcess p(env, {testing_support::TandrelBin(), "list"}, repo.path());
  ASSERT_TRUE(p.WaitFor(kHelp)) << p.Output();
  EXPECT_NE(p.Output().find("\r\n  " + shownSlug + " (" + shownBranch + ")\x1b[K\r\n"), std::string::npos)
      << p.Output();
  p.Write("j");
  ASSERT_TRUE(p.WaitFor("→ " + shownSlug + " (" + shownBranch + ")")) << p.Output();
  p.Write("\r");
  ASSERT_EQ(p.Wait(), 0);

  const std::string& out = p.Output();
  EXPECT_NE(out.find("✓ Switched to session: " + shownSlug + "\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Branch: " + shownBranch + "\r\nLocation: " + shownPath + "\r\n"), std::string::npos) << out;
  for (const std::string raw : {"\x1b]", "\x07", "\x1b[2J", "\xc2\x9b"}) {
    EXPECT_EQ(out.find(raw), std::string::npos) << testing::PrintToString(raw);
  }
  EXPECT_EQ(testing_support::ReadFile(handoff), path);
}

// ctrl+z in the list stops it as it stops any program under a shell with job control:
// the terminal is given back first, `fg` draws the list anew, and it works on.
TEST_F(ListTest, CtrlZSuspendsUntilFg) {
  addSessions({"alpha"});
  testing_support::InteractiveShell sh(env, "bash", repo.path());
  size_t start = sh.Mark();
  sh.Type(testing_support::TandrelBin() + " list\r");
  ASSERT_TRUE(sh.WaitFor(kHelp, start)) << sh.Output();
  size_t listed = sh.Mark();
  sh.Type("\x1a");
  ASSERT_TRUE(sh.WaitFor("Stopped", listed)) << sh.Output();
  std::string shown = sh.Output();
  EXPECT_NE(shown.rfind(kRestore, shown.rfind("Stopped")), std::string::npos) << shown;
  sh.Sync();

  size_t stopped = sh.Mark();
  sh.Type("fg\r");
  ASSERT_TRUE(sh.WaitFor(kHelp, stopped)) << sh.Output();
  sh.Type("j");
  ASSERT_TRUE(sh.WaitFor("→ alpha", stopped)) << sh.Output();
  sh.Type("\r");
  ASSERT_TRUE(sh.WaitFor("✓ Switched to session: alpha", stopped)) << sh.Output();
  sh.Sync();
  EXPECT_EQ(sh.Report().status, 0);
}

// The filter on a terminal: each write waits for the drawing it causes, and the session
// chosen last is handed over (none after a quit).
TEST_F(ListTest, FilterKeys) {
  addSessions({"alpha", "beta", "jot"});
  env.Set("TANDREL_SHELL_WRAPPER", "1");
  struct Step {
    std::string write;
    std::string drawn;  // empty: the list ends
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
    std::string chosen;  // empty: none
  } cases[] = {
      {"match, Enter on a filtered row", {{"/be", "/be\x1b[K"}, {"\r", ""}}, "beta"},
      {"no match, Esc", {{"/xyz", "no session matches 'xyz'"}, {"\x1b", kMoreHelp}, {"\r", ""}}, "main"},
      {"Backspace", {{"/zz", "no session matches 'zz'"}, {"\x7f\x7f", "/\x1b[K"}, {"al", "/al\x1b[K"}, {"\r", ""}},
       "alpha"},
      {"j typed as text", {{"/j", "/j\x1b[K"}, {"\r", ""}}, "jot"},
      {"Esc goes back to browsing", {{"/ot", "/ot\x1b[K"}, {"\x1b", kMoreHelp}, {"q", ""}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyProcess p(env, {testing_support::TandrelBin(), "list"}, repo.path());
    ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
    for (const Step& step : c.steps) {
      size_t from = p.Output().size();
      p.Write(step.write);
      if (!step.drawn.empty()) {
        ASSERT_TRUE(p.WaitFor(step.drawn, 10000, from)) << p.Output();
      }
    }
    ASSERT_EQ(p.Wait(), 0);
    if (c.chosen.empty()) {
      EXPECT_EQ(p.Output().find("✓ Switched"), std::string::npos) << p.Output();
      continue;
    }
    auto s = std::find_if(rows.begin(), rows.end(), [&](const Session& r) { return r.name == c.chosen; });
    ASSERT_NE(s, rows.end());
    std::string tail = fmt::format("Location: {}\r\n\r\ncd {}\r\n", s->path, s->path);
    EXPECT_EQ(p.Output().substr(p.Output().size() - tail.size()), tail) << p.Output();
  }
}

// The list is drawn before a slow state comes (git's status in one session waits for the
// test), keys work meanwhile, the waiting row shows "…" after a while and can be chosen,
// and its state fills in once it comes.
TEST_F(ListTest, FirstDrawingComesBeforeASlowState) {
  addSessions({"alpha", "slow"});
  const std::string slow = rows[2].name == "slow" ? rows[2].path : rows[1].path;
  testing_support::WriteFile(slow + "/new.txt", "x\n");
  testing_support::TempDir side;
  const std::string gate = side / "gate";
  testing_support::WriteFile(side / "git",
                             fmt::format("#!/bin/sh\n"
                                         "case \"$*\" in *status*)\n"
                                         "  case \"$PWD $*\" in */slow*) while [ ! -e '{}' ]; do sleep 0.02; done;; esac;;\n"
                                         "esac\n"
                                         "exec '{}' \"$@\"\n",
                                         gate, env.LookPath("git")),
                             0755);
  env.PrependPath(side.path());
  env.Set("TANDREL_SHELL_WRAPPER", "1");

  PtyProcess p(env, {testing_support::TandrelBin(), "list"}, repo.path());
  ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
  const std::string first = p.Output().substr(0, p.Output().find(kMoreHelp));
  EXPECT_NE(first.find("\r\n  slow (feature/slow)\x1b[K\r\n"), std::string::npos) << first;
  p.Write("j");
  ASSERT_TRUE(p.WaitFor("→ alpha (feature/alpha)")) << p.Output();
  // The others' states come; the slow one's row waits, and says so after a while.
  ASSERT_TRUE(p.WaitFor("  main (main)  \x1b[38;5;241m0m\x1b[0m")) << p.Output();
  ASSERT_TRUE(p.WaitFor("  slow (feature/slow)  \x1b[38;5;241m…\x1b[0m")) << p.Output();
  size_t from = p.Output().size();
  p.Write(rows[2].name == "slow" ? "j" : "k");
  ASSERT_TRUE(p.WaitFor("→ slow (feature/slow)\x1b[0m  \x1b[38;5;241m…\x1b[0m", 10000, from)) << p.Output();
  testing_support::WriteFile(gate, "");
  ASSERT_TRUE(p.WaitFor("→ slow (feature/slow)\x1b[0m  \x1b[38;5;241m?1 0m\x1b[0m", 10000, from)) << p.Output();
  p.Write("\r");
  ASSERT_EQ(p.Wait(), 0);
  std::string tail = fmt::format("Location: {}\r\n\r\ncd {}\r\n", slow, slow);
  EXPECT_EQ(p.Output().substr(p.Output().size() - tail.size()), tail) << p.Output();
}

// A line break in the repository's folder name (and so in every session's path) is read
// from git's list like any other character: the session is listed, found and removed.
TEST(ListedWithALineBreak, SessionsOfSuchARepositoryAreFound) {
  TestEnv env;
  env.Set("TANDREL_SHELL_WRAPPER", "1");
  Repo repo(env, "pro\nj");
  std::string path = testing_support::AddSession(env, repo, "x", "feature/x");
  ASSERT_NE(path.find("/.tandrel/worktrees/pro\nj/x"), std::string::npos) << path;

  auto listed = env.Tandrel({"list"}, repo.path(), "j\n");
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find(fmt::format("→ main (main)\n  x (feature/x)\n\n{}\n{}\n", kHelp, kMoreHelp)),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("✓ Switched to session: x\nBranch: feature/x\nLocation: " + path + "\n"), std::string::npos)
      << listed.out;

  auto switched = env.Tandrel({"switch", "x"}, repo.path());
  EXPECT_EQ(switched.status, 0);
  EXPECT_EQ(switched.out.rfind("✓ Switched to session: x\nBranch: feature/x\nLocation: " + path + "\n", 0), 0u)
      << switched.out;

  auto cleaned = env.Tandrel({"cleanup", "x"}, repo.path(), "y\n");
  EXPECT_EQ(cleaned.status, 0);
  EXPECT_NE(cleaned.out.find("✓ Cleaned up session: x\n"), std::string::npos) << cleaned.out;
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(testing_support::HasBranch(repo, "feature/x"));
}

}  // namespace
