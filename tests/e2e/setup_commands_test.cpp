// The setup and teardown commands of a repository's own files: the environment they run
// in, trust, a command that fails (the session kept and marked until `tandrel setup`
// completes it), an interrupt while one runs, and teardown before cleanup removes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/pty.h"
#include "support/sessions.h"
#include "support/stop_point.h"
#include "support/worktrees.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PtyProcess;
using testing_support::ReadFile;
using testing_support::StopPoint;
using testing_support::StorePath;
using testing_support::TandrelBin;
using testing_support::TempDir;
using testing_support::TestEnv;
using testing_support::WithoutCarriageReturns;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Where a file or the commit of one goes.
enum class FileKind { Project, TrackedLocal, UntrackedLocal };

const char* fileName(FileKind kind) { return kind == FileKind::Project ? ".tandrel.yaml" : ".tandrel.local.yaml"; }

struct SetupRepo : testing_support::RepoSetup {
  SetupRepo() : RepoSetup("shop") {
    env.Set("TANDREL_SHELL_WRAPPER", "1");
    env.Set("NO_COLOR", "1");
  }

  // Writes the setup file `kind` with `yaml`, committing it unless it is the user's own.
  void WriteSetup(FileKind kind, const std::string& yaml) const {
    repo.Write(fileName(kind), yaml);
    if (kind != FileKind::UntrackedLocal) repo.Commit("setup file");
  }

  // A folder beside the repository that the commands leave their traces in.
  std::string Trace(const std::string& name) const { return (fs::path(repo.path()).parent_path() / name).string(); }

  testing_support::RunResult Create(const std::string& description, const std::string& answers = "") const {
    return env.Tandrel({"create"}, repo.path(), description + "\n" + answers);
  }
};

// A command that leaves a trace named after the session beside the repository.
const std::string kTraceCommand = "touch \"$TANDREL_MAIN_PATH/../ran-$TANDREL_SESSION\"";

class SetupCommands : public testing::Test, public SetupRepo {};

// The commands run in order in the new session's folder, with the session's facts in
// their environment and without the wrapper's handoff file, which still gets the folder.
TEST_F(SetupCommands, RunInTheSessionWithItsEnvironment) {
  WriteSetup(FileKind::UntrackedLocal,
             "setup:\n"
             "  - pwd > \"$TANDREL_MAIN_PATH/../pwd\"\n"
             "  - env | grep -E '^TANDREL_(SESSION|BRANCH|SESSION_PATH|MAIN_PATH|PORT|HANDOFF_FILE)=' | sort > "
             "\"$TANDREL_MAIN_PATH/../env\"\n");
  TempDir shell;
  const std::string handoff = shell / "handoff";
  testing_support::WriteFile(handoff, "", 0600);
  env.Set("TANDREL_HANDOFF_FILE", handoff);

  auto r = Create("Add env");
  const std::string session = StorePath(env, "shop", "add-env");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "⚙️  pwd > \"$TANDREL_MAIN_PATH/../pwd\"\n⚙️  env | grep")) << r.out;
  EXPECT_EQ(ReadFile(Trace("pwd")), session + "\n");
  // The port is 10000 + FNV-1a("add-env") mod 10000.
  EXPECT_EQ(ReadFile(Trace("env")), "TANDREL_BRANCH=feature/add-env\nTANDREL_MAIN_PATH=" + repo.path() +
                                        "\nTANDREL_PORT=19022\nTANDREL_SESSION=add-env\nTANDREL_SESSION_PATH=" +
                                        session + "\n");
  EXPECT_EQ(ReadFile(handoff), session);
}

// The first command that fails stops the rest; the session stays, the shell still goes
// there, and the session is marked until a `tandrel setup` succeeds: switch repeats the
// warning, and setup copies what the session lacks and runs the commands again.
TEST_F(SetupCommands, FailureKeepsTheSessionMarkedUntilSetupSucceeds) {
  repo.Write(".gitignore", ".env\n");
  repo.Commit("ignore .env");
  repo.Write(".env", "KEY=1\n");
  WriteSetup(FileKind::UntrackedLocal, "copy:\n  - .env\nsetup:\n  - echo first\n  - exit 3\n  - echo never\n");

  auto r = Create("Fix build");
  const std::string session = StorePath(env, "shop", "fix-build");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "⚙️  echo first\nfirst\n⚙️  exit 3\n⚠️  Setup stopped: 'exit 3' exited with status 3\n"
                              "  Run it again with: tandrel setup fix-build\n\ncd " +
                                  session + "\n"))
      << r.out;
  EXPECT_FALSE(contains(r.out, "never")) << r.out;
  EXPECT_TRUE(fs::exists(session + "/.env"));

  const std::string warning =
      "⚠️  Setup stopped: 'exit 3' exited with status 3\n  Run it again with: tandrel setup fix-build\n";
  auto switched = env.Tandrel({"switch", "fix-build"}, repo.path());
  EXPECT_TRUE(contains(switched.out, "Location: " + session + "\n" + warning)) << switched.out;
  // Chosen in the list (its second row, j from a pipe), the same.
  auto chosen = env.Tandrel({"list"}, repo.path(), "j\n");
  EXPECT_TRUE(contains(chosen.out, "Location: " + session + "\n" + warning)) << chosen.out;
  // The list tells the mark too, for scripts as on the screen.
  auto setupIncomplete = [&]() {
    auto listed = env.Tandrel({"list", "--json"}, repo.path());
    EXPECT_EQ(listed.status, 0) << listed.err;
    const nlohmann::json document = nlohmann::json::parse(listed.out);
    for (const nlohmann::json& s : document["sessions"]) {
      if (s["name"] == "fix-build") return s["setup_incomplete"].get<bool>();
    }
    ADD_FAILURE() << listed.out;
    return false;
  };
  EXPECT_TRUE(setupIncomplete());

  // Still failing: the run fails, and the mark stays.
  auto again = env.Tandrel({"setup", "fix-build"}, repo.path());
  EXPECT_EQ(again.status, 1) << again.out;
  EXPECT_TRUE(contains(env.Tandrel({"switch", "fix-build"}, repo.path()).out, warning));

  // Fixed, and the copied file gone: setup from inside the session brings it back.
  WriteSetup(FileKind::UntrackedLocal, "copy:\n  - .env\nsetup:\n  - echo first\n  - 'true'\n");
  fs::remove(session + "/.env");
  auto fixed = env.Tandrel({"setup"}, session);
  EXPECT_EQ(fixed.status, 0) << fixed.out << fixed.err;
  EXPECT_TRUE(contains(fixed.out, "📋 Copied 1 file (6 bytes) from the main worktree\n⚙️  echo first\nfirst\n"
                                  "⚙️  true\n✓ Set up session: fix-build\n"))
      << fixed.out;
  EXPECT_EQ(ReadFile(session + "/.env"), "KEY=1\n");
  EXPECT_FALSE(contains(env.Tandrel({"switch", "fix-build"}, repo.path()).out, "Setup stopped"));
  EXPECT_FALSE(setupIncomplete());
}

// The main worktree is where sessions copy from: setup refuses it, whether named or
// stood in, and runs nothing.
TEST_F(SetupCommands, SetupRefusesTheMainSession) {
  WriteSetup(FileKind::UntrackedLocal, "setup:\n  - " + kTraceCommand + "\n");
  const std::string refusal =
      "✗ Cannot set up the main session: " + repo.path() + " is where sessions copy their files from\n";
  for (const auto& args : {std::vector<std::string>{"setup"}, {"setup", "main"}}) {
    auto r = env.Tandrel(args, repo.path());
    EXPECT_EQ(r.out, refusal);
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_FALSE(fs::exists(Trace("ran-main")));
}

// Trust, case by case: whose file the commands come from, what was approved before, and
// whether the run has a terminal to ask on.
enum class Before { Nothing, Approved, Changed, Revoked };

struct TrustCase {
  const char* name;
  FileKind file;
  Before before;
  bool terminal;
  const char* answer;  // typed at the question, when it is asked
  bool asked;
  bool ran;
  const char* note;  // a line the run prints (standard error without a terminal)
};

const TrustCase kTrustCases[] = {
    {"ProjectNotApprovedInAPipe", FileKind::Project, Before::Nothing, false, "", false, false,
     "⚠️  Skipped the setup commands from .tandrel.yaml: they are not approved for this repository\n"
     "  Review and approve them with: tandrel trust\n"},
    {"ProjectAskedAndApproved", FileKind::Project, Before::Nothing, true, "y", true, true, "⚙️  "},
    {"ProjectAskedAndRefused", FileKind::Project, Before::Nothing, true, "n", true, false,
     "💡 Skipped the commands from .tandrel.yaml; approve them with: tandrel trust\n"},
    {"ProjectAskedAndNoAnswer", FileKind::Project, Before::Nothing, true, "", true, false,
     "💡 Skipped the commands from .tandrel.yaml"},
    {"ProjectApprovedInAPipe", FileKind::Project, Before::Approved, false, "", false, true, "⚙️  "},
    {"ProjectApprovedOnATerminal", FileKind::Project, Before::Approved, true, "", false, true, "⚙️  "},
    {"ProjectChangedInAPipe", FileKind::Project, Before::Changed, false, "", false, false,
     "⚠️  Skipped the setup commands from .tandrel.yaml: they changed since you approved them\n"},
    {"ProjectChangedAskedAgain", FileKind::Project, Before::Changed, true, "y", true, true,
     "⚠️  The commands in .tandrel.yaml changed since you approved them:\n"},
    {"ProjectRevokedInAPipe", FileKind::Project, Before::Revoked, false, "", false, false,
     "they are not approved for this repository"},
    {"TrackedLocalNotApproved", FileKind::TrackedLocal, Before::Nothing, false, "", false, false,
     "⚠️  Skipped the setup commands from .tandrel.local.yaml: they are not approved for this repository\n"},
    {"TrackedLocalApproved", FileKind::TrackedLocal, Before::Approved, false, "", false, true, "⚙️  "},
    {"UntrackedLocalInAPipe", FileKind::UntrackedLocal, Before::Nothing, false, "", false, true, "⚙️  "},
    {"UntrackedLocalOnATerminal", FileKind::UntrackedLocal, Before::Nothing, true, "", false, true, "⚙️  "},
};

class Trust : public testing::TestWithParam<TrustCase> {};

TEST_P(Trust, CommandsRunOnlyOnceApproved) {
  const TrustCase& c = GetParam();
  SetupRepo s;
  const std::string yaml = "setup:\n  - " + kTraceCommand + "\nteardown:\n  - echo bye\n";
  s.WriteSetup(c.file, yaml);
  if (c.before != Before::Nothing) {
    auto approved = s.env.Tandrel({"trust", "--yes"}, s.repo.path());
    ASSERT_EQ(approved.status, 0) << approved.out << approved.err;
  }
  if (c.before == Before::Changed) s.WriteSetup(c.file, yaml + "  - echo and more\n");
  if (c.before == Before::Revoked) {
    EXPECT_EQ(s.env.Tandrel({"trust", "--revoke"}, s.repo.path()).out,
              "✓ Forgot the approval of this repository's commands; they are asked about again\n");
  }

  const std::string question = std::string("Run these commands from ") + fileName(c.file) + "? (y/N): ";
  std::string output;
  if (c.terminal) {
    PtyProcess p(s.env, {TandrelBin(), "create"}, s.repo.path());
    ASSERT_TRUE(p.WaitFor("What are you working on? "));
    p.Write("Try it\n");
    if (c.asked) {
      ASSERT_TRUE(p.WaitFor(question)) << p.Output();
      p.Write(std::string(c.answer) + "\n");
    }
    EXPECT_EQ(p.Wait(), 0);
    output = WithoutCarriageReturns(p.Output());
  } else {
    auto r = s.Create("Try it");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(contains(r.out, "Skipped")) << "the warning goes to standard error: " << r.out;
    output = r.out + r.err;
  }
  EXPECT_TRUE(fs::exists(StorePath(s.env, "shop", "try-it")));
  EXPECT_EQ(contains(output, question), c.asked) << output;
  EXPECT_EQ(fs::exists(s.Trace("ran-try-it")), c.ran) << output;
  EXPECT_TRUE(contains(output, c.note)) << output;
  if (c.asked) {
    EXPECT_TRUE(contains(output, "  setup:\n    " + kTraceCommand + "\n  teardown:\n    echo bye\n"));
  }

  // A yes is remembered: the next session runs the commands without a question.
  if (c.asked && std::string(c.answer) == "y") {
    auto next = s.Create("Next");
    EXPECT_TRUE(fs::exists(s.Trace("ran-next"))) << next.out << next.err;
    EXPECT_FALSE(contains(next.out, question));
  }
}

std::string trustName(const testing::TestParamInfo<TrustCase>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Cases, Trust, testing::ValuesIn(kTrustCases), trustName);

// `tandrel trust` shows the commands and asks; a no approves nothing, nor does a file
// without commands, and revoking what was never approved says so.
TEST_F(SetupCommands, TrustShowsAndAsks) {
  auto none = env.Tandrel({"trust"}, repo.path());
  EXPECT_EQ(none.out, "💡 This repository's files have no setup or teardown commands that need approval\n");
  EXPECT_EQ(env.Tandrel({"trust", "--revoke"}, repo.path()).out, "💡 Nothing was approved for this repository\n");

  WriteSetup(FileKind::Project, "setup:\n  - npm ci\n");
  const std::string shown = "📜 Commands from .tandrel.yaml:\n  setup:\n    npm ci\n";
  auto no = env.Tandrel({"trust"}, repo.path(), "n\n");
  EXPECT_EQ(no.out, shown + "Run these commands from .tandrel.yaml? (y/N): Nothing was approved\n");
  auto yes = env.Tandrel({"trust"}, repo.path(), "y\n");
  EXPECT_EQ(yes.out, shown + "Run these commands from .tandrel.yaml? (y/N): ✓ Approved the commands from "
                             ".tandrel.yaml for this repository\n");
  auto again = env.Tandrel({"trust"}, repo.path());
  EXPECT_EQ(again.out, shown + "✓ These commands are approved for this repository\n");
  EXPECT_TRUE(contains(ReadFile(env.home() + "/.tandrel/approved.yaml"), "repository: \"" + repo.path() + "\""));
}

// Teardown runs in the session's folder before cleanup removes it; a failing one keeps
// the session whole, and --no-teardown removes it without running anything.
TEST_F(SetupCommands, TeardownRunsFirstAndItsFailureKeepsTheSession) {
  WriteSetup(FileKind::UntrackedLocal,
             "teardown:\n  - test -e .git && pwd > \"$TANDREL_MAIN_PATH/../down-$TANDREL_SESSION\"\n  - exit 4\n");
  const std::string session = NewSession("old");
  repo.Write("work.txt", "unsaved\n", session);

  auto r = env.Tandrel({"cleanup", "old"}, repo.path(), "y\n");
  EXPECT_TRUE(contains(r.out, "✗ Failed to cleanup session: teardown 'exit 4' exited with status 4; nothing was "
                              "removed\n  Tip: remove it without running its teardown: tandrel cleanup "
                              "--no-teardown old\n"))
      << r.out;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(Trace("down-old")), session + "\n");
  EXPECT_EQ(ReadFile(session + "/work.txt"), "unsaved\n");
  EXPECT_TRUE(testing_support::HasBranch(repo, "feature/old"));
  EXPECT_EQ(repo.Git({"stash", "list"}), "");

  fs::remove(Trace("down-old"));
  auto skipped = env.Tandrel({"cleanup", "--no-teardown", "old"}, repo.path(), "y\n");
  EXPECT_TRUE(contains(skipped.out, "✓ Cleaned up session: old\n")) << skipped.out;
  EXPECT_FALSE(fs::exists(session));
  EXPECT_FALSE(fs::exists(Trace("down-old")));
}

// The project's teardown needs the same approval: unapproved, it is skipped with the
// warning and the removal goes on; approved, it runs, for --all as for one session.
TEST_F(SetupCommands, ProjectTeardownRunsOnlyOnceApproved) {
  WriteSetup(FileKind::Project, "teardown:\n  - touch \"$TANDREL_MAIN_PATH/../down-$TANDREL_SESSION\"\n");
  NewSession("one");
  auto unapproved = env.Tandrel({"cleanup", "one"}, repo.path(), "n\n");
  EXPECT_TRUE(contains(unapproved.out, "✓ Cleaned up session: one\n")) << unapproved.out;
  EXPECT_TRUE(contains(unapproved.err, "⚠️  Skipped the teardown commands from .tandrel.yaml: they are not approved "
                                       "for this repository\n"))
      << unapproved.err;
  EXPECT_FALSE(fs::exists(Trace("down-one")));

  ASSERT_EQ(env.Tandrel({"trust", "--yes"}, repo.path()).status, 0);
  NewSession("two");
  NewSession("three");
  auto all = env.Tandrel({"cleanup", "--all"}, repo.path(), "\nn\n");
  EXPECT_TRUE(contains(all.out, "All 2 worktrees removed successfully")) << all.out;
  EXPECT_TRUE(fs::exists(Trace("down-two")));
  EXPECT_TRUE(fs::exists(Trace("down-three")));
}

// Whether the process `pid` has ended (a zombie no one reaped yet counts as ended),
// asked for a while.
bool endsSoon(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    if (::kill(pid, 0) != 0) return true;
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

struct Interrupt {
  const char* name;
  int signal;
  bool typed;       // ctrl-c typed at the terminal: it reaches the command's group alone
  bool wholeGroup;  // sent to the program's own process group
};

const Interrupt kInterrupts[] = {{"CtrlC", SIGINT, true, false},
                                 {"Term", SIGTERM, false, false},
                                 {"Hangup", SIGHUP, false, false},
                                 {"HangupToGroup", SIGHUP, false, true}};

class InterruptedSetup : public testing::TestWithParam<Interrupt> {};

// An interrupt while a setup command runs ends the command and all it started, even a
// job in the background that ignores ctrl-c, and takes the new session back.
TEST_P(InterruptedSetup, EndsTheCommandAndTakesTheSessionBack) {
  const Interrupt& how = GetParam();
  SetupRepo s;
  StopPoint stop;
  TempDir scripts;
  const std::string script = scripts / "slow.sh";
  testing_support::WriteFile(script, "sleep 300 &\necho $! > '" + (scripts / "bg") + "'\n" + stop.Script() +
                                         "touch '" + (scripts / "went-on") + "'\n");
  s.WriteSetup(FileKind::UntrackedLocal, "setup:\n  - sh '" + script + "'\n  - " + kTraceCommand + "\n");

  PtyProcess p(s.env, {TandrelBin(), "create"}, s.repo.path());
  ASSERT_TRUE(p.WaitFor("What are you working on? "));
  p.Write("Slow setup\n");
  ASSERT_TRUE(stop.WaitReached()) << p.Output();
  const pid_t background = static_cast<pid_t>(std::stol(ReadFile(scripts / "bg")));
  if (how.typed) {
    p.Write("\x03");
  } else {
    ::kill(how.wholeGroup ? -p.Pid() : p.Pid(), how.signal);
  }

  EXPECT_EQ(p.Wait(), 128 + how.signal) << p.Output();
  EXPECT_TRUE(contains(p.Output(), "✗ interrupted, nothing was created")) << p.Output();
  EXPECT_FALSE(contains(p.Output(), "cd ")) << p.Output();
  EXPECT_FALSE(testing_support::HasBranch(s.repo, "feature/slow-setup"));
  EXPECT_FALSE(fs::exists(StorePath(s.env, "shop", "slow-setup")));
  EXPECT_EQ(testing_support::ListWorktrees(s.repo).size(), 1u);
  EXPECT_FALSE(fs::exists(s.Trace("ran-slow-setup")));
  EXPECT_TRUE(endsSoon(background));
  stop.Release();
  EXPECT_FALSE(fs::exists(scripts / "went-on"));
}

std::string interruptName(const testing::TestParamInfo<Interrupt>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptedSetup, testing::ValuesIn(kInterrupts), interruptName);

// ctrl-c at the question, after the session was made: it is taken back at once, and
// nothing runs.
TEST_F(SetupCommands, CtrlCAtTheQuestionTakesTheSessionBack) {
  WriteSetup(FileKind::Project, "setup:\n  - " + kTraceCommand + "\n");
  PtyProcess p(env, {TandrelBin(), "create"}, repo.path());
  ASSERT_TRUE(p.WaitFor("What are you working on? "));
  p.Write("Ask me\n");
  ASSERT_TRUE(p.WaitFor("Run these commands from .tandrel.yaml? (y/N): ")) << p.Output();
  p.Write("\x03");
  EXPECT_EQ(p.Wait(), 128 + SIGINT) << p.Output();
  EXPECT_TRUE(contains(p.Output(), "✗ interrupted, nothing was created")) << p.Output();
  EXPECT_FALSE(testing_support::HasBranch(repo, "feature/ask-me"));
  EXPECT_FALSE(fs::exists(StorePath(env, "shop", "ask-me")));
  EXPECT_FALSE(fs::exists(Trace("ran-ask-me")));
}

// ctrl-z stops the command's group, which holds the terminal; tandrel goes on with it
// rather than wait on a command that no one can continue (here nothing can stop tandrel
// itself: it leads its terminal's session, as a program started by a terminal window).
TEST_F(SetupCommands, CtrlZDoesNotLeaveTheCommandStopped) {
  StopPoint stop;
  TempDir scripts;
  testing_support::WriteFile(scripts / "slow.sh", stop.Script());
  WriteSetup(FileKind::UntrackedLocal, "setup:\n  - sh '" + (scripts / "slow.sh") + "'\n  - echo went on\n");
  PtyProcess p(env, {TandrelBin(), "create"}, repo.path());
  ASSERT_TRUE(p.WaitFor("What are you working on? "));
  p.Write("Stop me\n");
  ASSERT_TRUE(stop.WaitReached()) << p.Output();
  p.Write("\x1a");
  ASSERT_TRUE(p.WaitFor("^Z")) << p.Output();
  stop.Release();
  EXPECT_EQ(p.Wait(), 0) << p.Output();
  EXPECT_TRUE(contains(WithoutCarriageReturns(p.Output()), "⚙️  echo went on\nwent on\n")) << p.Output();
}

// A session made at another base with the uncommitted work carried along is taken back
// whole: its branch, which git counts unmerged, and its folder, which holds the carried
// work; the folder the work came from keeps it.
TEST_F(SetupCommands, InterruptedCarryAtAnotherBaseTakesAllBack) {
  repo.Write("app.txt", "one\n");
  repo.Commit("app");
  repo.Git({"switch", "-q", "-c", "other"});
  repo.Write("other.txt", "other\n");
  repo.Commit("other");
  repo.Git({"switch", "-q", "main"});
  StopPoint stop;
  TempDir scripts;
  testing_support::WriteFile(scripts / "slow.sh", stop.Script());
  WriteSetup(FileKind::UntrackedLocal, "setup:\n  - sh '" + (scripts / "slow.sh") + "'\n");
  repo.Write("app.txt", "two\n");

  PtyProcess p(env, {TandrelBin(), "create", "--carry", "--base", "other", "carried", "work"}, repo.path());
  ASSERT_TRUE(stop.WaitReached()) << p.Output();
  ::kill(p.Pid(), SIGTERM);
  EXPECT_EQ(p.Wait(), 128 + SIGTERM) << p.Output();
  EXPECT_TRUE(contains(p.Output(), "✗ interrupted, nothing was created")) << p.Output();
  EXPECT_FALSE(testing_support::HasBranch(repo, "feature/carried-work"));
  EXPECT_FALSE(fs::exists(StorePath(env, "shop", "carried-work")));
  EXPECT_EQ(testing_support::ListWorktrees(repo).size(), 1u);
  EXPECT_EQ(ReadFile(repo.path() + "/app.txt"), "two\n");
}

// checkout takes back the worktree it made and keeps the branch, which was there before.
TEST_F(SetupCommands, InterruptedCheckoutKeepsTheBranch) {
  repo.Git({"branch", "feature/kept"});
  StopPoint stop;
  TempDir scripts;
  testing_support::WriteFile(scripts / "slow.sh", stop.Script());
  WriteSetup(FileKind::UntrackedLocal, "setup:\n  - sh '" + (scripts / "slow.sh") + "'\n");

  PtyProcess p(env, {TandrelBin(), "checkout", "feature/kept"}, repo.path());
  ASSERT_TRUE(stop.WaitReached()) << p.Output();
  ::kill(p.Pid(), SIGTERM);
  EXPECT_EQ(p.Wait(), 128 + SIGTERM) << p.Output();
  EXPECT_TRUE(contains(p.Output(), "✗ interrupted, nothing was created")) << p.Output();
  EXPECT_TRUE(testing_support::HasBranch(repo, "feature/kept"));
  EXPECT_EQ(testing_support::ListWorktrees(repo).size(), 1u);
}

}  // namespace
