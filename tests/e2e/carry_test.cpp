// create --carry and --move: the uncommitted work of the folder the command runs in goes
// into the new session, staged as staged, unstaged as unstaged, untracked as untracked;
// the folder stays exactly as it was (carry), or is cleared only after the work is in the
// session and in a stash (move). Work that cannot be carried makes nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/pty.h"
#include "support/sessions.h"
#include "support/stop_point.h"
#include "support/worktrees.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HasBranch;
using testing_support::ReadFile;
using testing_support::Repo;
using testing_support::RepoSetup;
using testing_support::StorePath;
using testing_support::TestEnv;
using testing_support::WriteFile;

const std::string kBinary("\x00\x01\xff\xfe binary\x00\n", 13);

// What a worktree holds, as git and the disk tell it.
struct State {
  std::map<std::string, std::string> files;  // path below the top folder: "x " or "- ", then the bytes
  std::string index;                         // the index file's bytes (the source's own)
  std::string lsFiles, unstaged, staged, status, stashes;

  // Everything but the index file's bytes, which a new worktree writes its own way.
  void ExpectSameWork(const State& other) const {
    EXPECT_EQ(files, other.files);
    EXPECT_EQ(lsFiles, other.lsFiles);
    EXPECT_EQ(unstaged, other.unstaged);
    EXPECT_EQ(staged, other.staged);
    EXPECT_EQ(status, other.status);
  }
  void ExpectSame(const State& other) const {
    ExpectSameWork(other);
    EXPECT_EQ(index, other.index);
    EXPECT_EQ(stashes, other.stashes);
  }
};

std::string git(const TestEnv& env, const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  return env.Run(argv, dir).out;
}

State snapshot(const TestEnv& env, const std::string& top) {
  State s;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), top).generic_string();
    if (rel == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    bool exec = (fs::status(it->path()).permissions() & fs::perms::owner_exec) != fs::perms::none;
    s.files[rel] = std::string(exec ? "x " : "- ") + ReadFile(it->path().string());
  }
  s.lsFiles = git(env, top, {"ls-files", "-s", "-z"});
  s.unstaged = git(env, top, {"diff", "--binary"});
  s.staged = git(env, top, {"diff", "--cached", "--binary"});
  s.status = git(env, top, {"status", "--porcelain", "-z", "--untracked-files=all"});
  s.stashes = git(env, top, {"stash", "list"});
  // Last: a git run above that refreshed the index has written it by now.
  std::string indexFile = git(env, top, {"rev-parse", "--path-format=absolute", "--git-path", "index"});
  indexFile.pop_back();
  s.index = ReadFile(indexFile);
  return s;
}

// A repository with files of each kind committed, an ignored file, and the folder
// `docs` the command runs in.
struct Source : RepoSetup {
  explicit Source() : RepoSetup("shop") {
    env.Set("TANDREL_SHELL_WRAPPER", "1");
    env.Set("NO_COLOR", "1");
    repo.Write("a.txt", "a\n");
    repo.Write("b.txt", "b\n");
    repo.Write("sp ace.txt", "space\n");
    repo.Write("new\nline.txt", "line\n");
    repo.Write("bin.dat", kBinary);
    repo.Write("docs/readme", "docs\n");
    repo.Write(".gitignore", "*.log\n");
    repo.Commit("files");
    repo.Write("build.log", "ignored\n");
  }
  std::string docs() const { return repo.path() + "/docs"; }
  void Git(const std::vector<std::string>& args) const { repo.Git(args); }
  // main and the branch other each change a.txt in a commit of their own; then runs
  // `git <command> other` on main, which stops on that conflict.
  void StopOnAConflict(const std::string& command) const {
    Git({"checkout", "-q", "-b", "other"});
    repo.Write("a.txt", "other\n");
    repo.Commit("other");
    Git({"checkout", "-q", "main"});
    repo.Write("a.txt", "main\n");
    repo.Commit("main");
    (void)env.Run({"git", command, "-q", "other"}, repo.path());
  }
};

struct SourceCase {
  const char* name;
  std::function<void(const Source&)> make;
};

const std::vector<SourceCase> kSources = {
    {"StagedOnly", [](const Source& s) { s.repo.Write("a.txt", "a staged\n");
                     s.Git({"add", "a.txt"}); }},
    {"Unstaged", [](const Source& s) { s.repo.Write("b.txt", "b unstaged\n"); }},
    {"PartlyStaged",
     [](const Source& s) {
       s.repo.Write("a.txt", "a staged\n");
       s.Git({"add", "a.txt"});
       s.repo.Write("a.txt", "a staged\nthen more\n");
     }},
    {"Untracked",
     [](const Source& s) {
       s.repo.Write("dir/new.txt", "new\n");
       s.repo.Write("dir/more.log", "ignored too\n");
       s.repo.Write("with space/x y.txt", "spaced\n");
     }},
    {"Binary",
     [](const Source& s) {
       s.repo.Write("bin.dat", kBinary + "\x80\x81");
       s.Git({"add", "bin.dat"});
       s.repo.Write("new.bin", std::string("\x00\xff", 2));
     }},
    {"Deletion",
     [](const Source& s) {
       s.Git({"rm", "-q", "b.txt"});
       fs::remove(s.repo.path() + "/a.txt");
       s.Git({"rm", "-q", "--cached", "sp ace.txt"});
     }},
    {"Rename",
     [](const Source& s) {
       s.Git({"mv", "a.txt", "renamed a.txt"});
       fs::rename(s.repo.path() + "/b.txt", s.repo.path() + "/moved b.txt");
     }},
    {"ModeChange",
     [](const Source& s) {
       fs::permissions(s.repo.path() + "/a.txt", fs::perms::owner_exec, fs::perm_options::add);
       s.Git({"update-index", "--chmod=+x", "b.txt"});
     }},
    {"OddNames",
     [](const Source& s) {
       s.repo.Write("new\nline.txt", "line\nchanged\n");
       s.repo.Write("tab\there.txt", "tab\n");
       s.repo.Write("line\nbreak/-dash", "dash\n");
     }},
};

class Carry : public testing::TestWithParam<SourceCase> {};

TEST_P(Carry, TheSessionGetsTheWorkAndTheSourceStaysAsItWas) {
  Source s;
  GetParam().make(s);
  const State before = snapshot(s.env, s.repo.path());

  auto r = s.env.Tandrel({"create", "--carry", "carried", "work"}, s.docs());
  const std::string session = StorePath(s.env, "shop", "carried-work");
  EXPECT_EQ(r.out, "✓ Created session: carried-work\nBranch: feature/carried-work\n"
                   "Location: ~/.tandrel/worktrees/shop/carried-work\n"
                   "✓ Carried uncommitted changes from main; they stay there too\n\ncd " +
                       session + "\n");
  EXPECT_EQ(r.status, 0);

  snapshot(s.env, s.repo.path()).ExpectSame(before);
  // The session has the same work, its ignored files left behind.
  State expected = before;
  expected.files.erase("build.log");
  expected.files.erase("dir/more.log");
  snapshot(s.env, session).ExpectSameWork(expected);
}

TEST_P(Carry, MoveClearsTheSourceAfterSavingAStash) {
  Source s;
  GetParam().make(s);
  const State before = snapshot(s.env, s.repo.path());
  const State clean = [&] {
    Source fresh;
    return snapshot(fresh.env, fresh.repo.path());
  }();

  auto r = s.env.Tandrel({"create", "--move", "moved", "work"}, s.docs());
  const std::string session = StorePath(s.env, "shop", "moved-work");
  const std::string stash = s.repo.Git({"rev-parse", "refs/stash"});
  EXPECT_EQ(r.out, "✓ Created session: moved-work\nBranch: feature/moved-work\n"
                   "Location: ~/.tandrel/worktrees/shop/moved-work\n"
                   "✓ Moved uncommitted changes from main\n"
                   "💡 Saved uncommitted changes of main in stash " +
                       stash + "; get them back with: git stash apply " + stash + "\n\ncd " + session + "\n");
  EXPECT_EQ(r.status, 0);

  State expected = before;
  expected.files.erase("build.log");
  expected.files.erase("dir/more.log");
  snapshot(s.env, session).ExpectSameWork(expected);

  // The source is as committed; its ignored files stay.
  State after = snapshot(s.env, s.repo.path());
  EXPECT_EQ(after.status, "");
  EXPECT_EQ(after.stashes, "stash@{0}: On main: moved to session moved-work\n");
  std::map<std::string, std::string> files = clean.files;
  if (before.files.count("dir/more.log")) files["dir/more.log"] = before.files.at("dir/more.log");
  EXPECT_EQ(after.files, files);

  // The line's command brings the work back as it was.
  s.repo.Git({"stash", "apply", "--index", stash});
  snapshot(s.env, s.repo.path()).ExpectSameWork(before);
}

std::string sourceName(const testing::TestParamInfo<SourceCase>& source) { return source.param.name; }

INSTANTIATE_TEST_SUITE_P(Sources, Carry, testing::ValuesIn(kSources), sourceName);

// What cannot be carried is refused before anything is made, or all that was made is
// taken back; the source is left exactly as it was.
TEST(CarryRefused, NothingIsMadeAndTheSourceStays) {
  struct Case {
    const char* name;
    std::function<void(const Source&)> make;
    std::vector<std::string> extra;
    std::string message;  // {top} stands for the repository's folder
  };
  const std::vector<Case> cases = {
      {"ConflictLeftByAStash",
       [](const Source& s) {
         s.repo.Write("a.txt", "stashed\n");
         s.Git({"stash", "-q"});
         s.repo.Write("a.txt", "committed\n");
         s.repo.Commit("a changed");
         (void)s.env.Run({"git", "stash", "pop", "-q"}, s.repo.path());
       },
       {},
       "✗ cannot carry the uncommitted changes: a.txt has a conflict; resolve it first\n"},
      {"MergeInProgress",
       [](const Source& s) { s.StopOnAConflict("merge"); },
       {},
       "✗ a merge is in progress in {top}; run 'git merge --continue' or 'git merge --abort' there first\n"},
      {"RebaseInProgress",
       [](const Source& s) { s.StopOnAConflict("rebase"); },
       {},
       "✗ a rebase is in progress in {top}; run 'git rebase --continue' or 'git rebase --abort' there first\n"},
      {"BaseChangedTheSameFiles",
       [](const Source& s) {
         s.Git({"checkout", "-q", "-b", "other"});
         s.repo.Write("a.txt", "other\n");
         s.Git({"rm", "-q", "b.txt"});
         s.repo.Write("new.txt", "on other\n");
         s.repo.Commit("other");
         s.Git({"checkout", "-q", "main"});
         s.repo.Write("a.txt", "mine\n");
         s.repo.Write("new.txt", "mine too\n");
         s.repo.Write("docs/readme", "no collision\n");
       },
       {"--base", "other"},
       "✗ the uncommitted changes cannot be carried onto other: a.txt, new.txt changed there too\n"},
  };
  for (const Case& c : cases) {
    for (const std::string flag : {"--carry", "--move"}) {
      SCOPED_TRACE(std::string(c.name) + " " + flag);
      Source s;
      c.make(s);
      const State before = snapshot(s.env, s.repo.path());
      std::vector<std::string> args = {"create", flag};
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      args.push_back("refused");
      auto r = s.env.Tandrel(args, s.repo.path());
      std::string message = c.message;
      if (size_t at = message.find("{top}"); at != std::string::npos) message.replace(at, 5, s.repo.path());
      EXPECT_EQ(r.out, message);
      EXPECT_EQ(r.status, 1);
      snapshot(s.env, s.repo.path()).ExpectSame(before);
      EXPECT_FALSE(HasBranch(s.repo, "feature/refused"));
      EXPECT_FALSE(fs::exists(StorePath(s.env, "shop", "refused")));
      EXPECT_EQ(testing_support::ListWorktrees(s.repo).size(), 1u);
    }
  }
}

// On another base the work is merged as a stash apply merges it; a source without work
// still makes its session.
TEST(CarryElsewhere, OntoABaseThatChangedOtherFiles) {
  Source s;
  s.Git({"checkout", "-q", "-b", "other"});
  s.repo.Write("other.txt", "other\n");
  s.repo.Commit("other");
  s.Git({"checkout", "-q", "main"});
  s.repo.Write("a.txt", "staged\n");
  s.Git({"add", "a.txt"});
  s.repo.Write("b.txt", "unstaged\n");
  s.repo.Write("untracked.txt", "untracked\n");
  const State before = snapshot(s.env, s.repo.path());

  auto r = s.env.Tandrel({"create", "--carry", "--base", "other", "elsewhere"}, s.repo.path());
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string session = StorePath(s.env, "shop", "elsewhere");
  snapshot(s.env, s.repo.path()).ExpectSame(before);
  EXPECT_EQ(ReadFile(session + "/other.txt"), "other\n");
  State there = snapshot(s.env, session);
  EXPECT_EQ(there.status, before.status);
  EXPECT_EQ(there.staged, before.staged);
  EXPECT_EQ(there.unstaged, before.unstaged);

  Source clean;
  r = clean.env.Tandrel({"create", "--move", "nothing", "here"}, clean.repo.path());
  EXPECT_EQ(r.out, "✓ Created session: nothing-here\nBranch: feature/nothing-here\n"
                   "Location: ~/.tandrel/worktrees/shop/nothing-here\n"
                   "💡 No uncommitted changes to carry from main\n\ncd " +
                       StorePath(clean.env, "shop", "nothing-here") + "\n");
  EXPECT_EQ(clean.repo.Git({"stash", "list"}), "");
}

// A user who never told git a name and address moves work as git would stash it: the
// commits are signed as git signs such stashes.
TEST(CarryWithoutIdentity, SignsAsGitStashDoes) {
  Source s;
  s.repo.Write("a.txt", "changed\n");
  WriteFile(s.env.home() + "/empty.gitconfig", "");
  s.env.Set("GIT_CONFIG_GLOBAL", s.env.home() + "/empty.gitconfig");
  s.env.Set("GIT_CONFIG_COUNT", "1");
  s.env.Set("GIT_CONFIG_KEY_0", "user.useConfigOnly");
  s.env.Set("GIT_CONFIG_VALUE_0", "true");
  auto r = s.env.Tandrel({"create", "--move", "anonymous"}, s.repo.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(s.repo.Git({"log", "-1", "--format=%an <%ae>", "refs/stash"}), "git stash <git@stash>");
  EXPECT_EQ(s.repo.Git({"status", "--porcelain"}, StorePath(s.env, "shop", "anonymous")), " M a.txt");
}

}  // namespace

namespace {

using testing_support::PtyProcess;
using testing_support::StopPoint;
using testing_support::TempDir;

struct Interrupt {
  const char* name;
  int signal;
  bool wholeGroup;  // sent to the terminal's foreground group, git included when in reach
  bool typed;       // ctrl-c typed at the terminal
};

const Interrupt kInterrupts[] = {{"CtrlC", SIGINT, true, true},
                                 {"Term", SIGTERM, false, false},
                                 {"Hangup", SIGHUP, false, false},
                                 {"HangupToGroup", SIGHUP, true, false}};

// The git step a move stands at when the interrupt comes: recording the work in the
// source, putting it in the session, saving the stash, clearing the source.
const char* const kSteps[] = {"add --update", "stash apply", "stash store", "reset --hard"};

class InterruptedMove : public testing::TestWithParam<std::tuple<const char*, Interrupt>> {};

TEST_P(InterruptedMove, TakesEverythingBack) {
  const auto& [step, how] = GetParam();
  Source s;
  s.repo.Write("a.txt", "staged\n");
  s.Git({"add", "a.txt"});
  s.repo.Write("b.txt", "unstaged\n");
  s.repo.Write("untracked.txt", "untracked\n");
  const State before = snapshot(s.env, s.repo.path());
  TempDir bin;
  StopPoint stop;
  testing_support::StopGitAt(s.env, step, stop, bin);

  PtyProcess p(s.env, {testing_support::TandrelBin(), "create", "--move", "moved"}, s.repo.path());
  ASSERT_TRUE(stop.WaitReached()) << p.Output();
  if (how.typed) {
    p.Write("\x03");
    ASSERT_TRUE(p.WaitFor("^C")) << p.Output();
  } else {
    // The program leads the terminal's session, so its group is its own id.
    ::kill(how.wholeGroup ? -p.Pid() : p.Pid(), how.signal);
  }
  // A git the interrupt did not reach ends its step.
  stop.Release();

  EXPECT_EQ(p.Wait(), 128 + how.signal);
  EXPECT_NE(p.Output().find("✗ interrupted, nothing was created"), std::string::npos) << p.Output();
  EXPECT_EQ(p.Output().find("Saved uncommitted changes"), std::string::npos) << p.Output();
  // Put back by git after a clearing that ran to its end: the same work, a new index file.
  if (std::string(step) == "reset --hard") {
    State after = snapshot(s.env, s.repo.path());
    after.ExpectSameWork(before);
    EXPECT_EQ(after.stashes, before.stashes);
  } else {
    snapshot(s.env, s.repo.path()).ExpectSame(before);
  }
  EXPECT_FALSE(HasBranch(s.repo, "feature/moved"));
  EXPECT_FALSE(fs::exists(StorePath(s.env, "shop", "moved")));
  EXPECT_EQ(testing_support::ListWorktrees(s.repo).size(), 1u);
  // No temporary index file is left beside the source's own.
  for (const auto& entry : fs::directory_iterator(s.repo.path() + "/.git")) {
    EXPECT_EQ(entry.path().filename().string().find("index."), std::string::npos) << entry.path();
  }
}

// A file written in the source while its work was carried would be lost by the clearing:
// the move is refused then, and the session and the stash entry go again.
TEST(MoveRaced, AFileWrittenMeanwhileStopsTheMove) {
  Source s;
  s.repo.Write("a.txt", "changed\n");
  TempDir bin;
  StopPoint stop;
  testing_support::StopGitAt(s.env, "stash store", stop, bin);

  PtyProcess p(s.env, {testing_support::TandrelBin(), "create", "--move", "raced"}, s.repo.path());
  ASSERT_TRUE(stop.WaitReached()) << p.Output();
  s.repo.Write("late.txt", "written meanwhile\n");
  const State before = snapshot(s.env, s.repo.path());
  stop.Release();

  EXPECT_EQ(p.Wait(), 1);
  EXPECT_NE(p.Output().find("✗ the uncommitted changes of main changed while they were moved; nothing was moved"),
            std::string::npos)
      << p.Output();
  snapshot(s.env, s.repo.path()).ExpectSame(before);
  EXPECT_FALSE(HasBranch(s.repo, "feature/raced"));
  EXPECT_FALSE(fs::exists(StorePath(s.env, "shop", "raced")));
}

std::string interruptedName(const testing::TestParamInfo<std::tuple<const char*, Interrupt>>& param) {
  std::string name = std::get<0>(param.param);
  for (char& c : name) {
    if (c == ' ' || c == '-') c = '_';
  }
  return name + "_" + std::get<1>(param.param).name;
}

INSTANTIATE_TEST_SUITE_P(Steps, InterruptedMove, testing::Combine(testing::ValuesIn(kSteps), testing::ValuesIn(kInterrupts)),
                         interruptedName);

}  // namespace
