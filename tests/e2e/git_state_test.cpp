// What rebase and fanout read from git's state rather than from its words: a rebase
// stopped on a conflict in any language, git commands left unfinished in a worktree,
// untracked files (ignored ones too) that a rebase would overwrite, and an abort that
// git itself refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/harness.h"
#include "support/fixtures.h"
#include "support/worktrees.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::TestEnv;
using testing_support::WriteFile;

// A repository with one session, feature/topic at <store>/topic, made from main.
struct StateFixture : testing_support::RepoSetup {
  std::string topic = NewSession("topic");

  std::string Head(const std::string& dir) const { return repo.Git({"rev-parse", "HEAD"}, dir); }
  bool RebaseInProgress(const std::string& dir) const { return testing_support::RebaseInProgress(repo, dir); }
  // main and topic each change README's line in a commit of their own.
  void Conflict() {
    repo.Write("README.md", "topic's line\n", topic);
    repo.Commit("topic edit", topic);
    repo.Write("README.md", "main's line\n");
    repo.Commit("main edit");
  }
  std::string Plan(const std::string& lines) const {
    return "Fanout Plan\nSource: main (current branch)\nTargets: 1 worktree(s)\n\n" + lines + "\n";
  }
  static std::string Refused(int unsafe) {
    return "✗ Cannot fanout: " + std::to_string(unsafe) +
           " worktree(s) failed safety checks\nPlease fix the issues above before running fanout\n";
  }
};

const std::string kFanoutConfirm =
    "Ready to Fanout\nThis will rebase 1 worktree(s) onto main\nWorktrees will be preserved after successful fanout\n"
    "\nContinue? (yes/no): Fanout Progress\n\n";

// A git whose every message is translated, conflicts included: the hint lines that
// Debian's German and French git still print in English say "conflict" no more.
void translateEveryMessage(TestEnv& env, const TempDir& bin) {
  std::string realGit = env.Git(bin.path(), {"--exec-path"}) + "/git";
  WriteFile(bin / "git",
            "#!/bin/sh\n"
            "[ \"$1\" = rebase ] || exec '" +
                realGit +
                "' \"$@\"\n"
                "out=$('" +
                realGit +
                "' \"$@\" 2>&1); status=$?\n"
                "printf '%s\\n' \"$out\" | sed -e 's/conflict/Konflikt/g; s/CONFLICT/KONFLIKT/g; s/Failed to "
                "merge/Zusammenf\xC3\xBChren fehlgeschlagen/g'\n"
                "exit $status\n",
            0755);
  env.PrependPath(bin.path());
}

TEST(GitState, RebaseConflictsAreFoundAndAbortedInEveryLanguage) {
  struct Language {
    const char* name;
    std::function<void(TestEnv&, const TempDir&)> set;
  };
  auto translated = [](const char* language) {
    return [language](TestEnv& env, const TempDir&) {
      env.Set("LANGUAGE", language);
      env.Set("LC_ALL", "C.UTF-8");
    };
  };
  const Language languages[] = {
      {"German", translated("de")}, {"French", translated("fr")}, {"every message translated", translateEveryMessage}};
  for (const Language& language : languages) {
    SCOPED_TRACE(language.name);
    {
      StateFixture f;
      TempDir bin;
      language.set(f.env, bin);
      f.Conflict();
      std::string before = f.Head(f.repo.path());

      auto r = f.env.Tandrel({"rebase", "feature/topic"}, f.repo.path());

      EXPECT_EQ(r.out,
                "Rebasing main onto feature/topic\n\n"
                "No uncommitted changes, rebasing existing commits...\n"
                "✗ Failed: rebase aborted due to conflicts: rebase conflict detected, auto-aborted\n");
      EXPECT_EQ(f.Head(f.repo.path()), before);
      EXPECT_FALSE(f.RebaseInProgress(f.repo.path()));
      EXPECT_EQ(f.repo.Git({"status", "--porcelain"}), "");
    }
    {
      StateFixture f;
      TempDir bin;
      language.set(f.env, bin);
      f.Conflict();
      std::string before = f.Head(f.topic);

      auto r = f.env.Tandrel({"fanout"}, f.repo.path(), "yes\n");

      EXPECT_EQ(r.out, f.Plan("  ○ feature/topic (" + f.topic + ")\n     Behind by 1 commit(s), 1 of its own\n") + kFanoutConfirm +
                           "Rebasing feature/topic onto main...\n"
                           "  ✗ Conflict detected, auto-aborted\n"
                           "✗ Fanout stopped at feature/topic due to conflict\n"
                           "Please resolve conflicts manually before continuing\n");
      EXPECT_EQ(f.Head(f.topic), before);
      EXPECT_FALSE(f.RebaseInProgress(f.topic));
      EXPECT_EQ(f.repo.Git({"branch", "--show-current"}, f.topic), "feature/topic");
    }
  }
}

// A rebase that never started is no conflict, whatever its text says; git's words reach
// the user and nothing is aborted.
TEST(GitState, AFailureThatSpeaksOfAConflictIsNoConflict) {
  StateFixture f;
  f.repo.Write("topic.txt", "topic\n", f.topic);
  f.repo.Commit("topic work", f.topic);
  f.repo.Write("main.txt", "main\n");
  f.repo.Commit("main work");
  WriteFile(f.repo.path() + "/.git/hooks/pre-rebase",
            "#!/bin/sh\necho 'refused: this would conflict with the release plan'\nexit 1\n", 0755);
  std::string mainBefore = f.Head(f.repo.path());
  std::string topicBefore = f.Head(f.topic);

  auto r = f.env.Tandrel({"rebase", "feature/topic"}, f.repo.path());
  EXPECT_EQ(r.out,
            "Rebasing main onto feature/topic\n\n"
            "No uncommitted changes, rebasing existing commits...\n"
            "✗ Failed: rebase failed: exit status 128, output: refused: this would conflict with the release plan\n"
            "fatal: The pre-rebase hook refused to rebase.\n\n");
  EXPECT_EQ(f.Head(f.repo.path()), mainBefore);

  r = f.env.Tandrel({"fanout"}, f.repo.path(), "yes\n");
  EXPECT_EQ(r.out, f.Plan("  ○ feature/topic (" + f.topic + ")\n     Behind by 1 commit(s), 1 of its own\n") + kFanoutConfirm +
                       "Rebasing feature/topic onto main...\n"
                       "  ✗ Failed: rebase failed: exit status 128, output: refused: this would conflict with the "
                       "release plan\nfatal: The pre-rebase hook refused to rebase.\n\n"
                       "✗ Fanout stopped at feature/topic\n");
  EXPECT_EQ(f.Head(f.topic), topicBefore);
}

// A rebase, merge or cherry-pick left halfway is named with its folder and the commands
// that finish or undo it, before anything is committed or rebased.
TEST(GitState, UnfinishedGitCommandsAreNamedBeforeAnythingChanges) {
  struct Case {
    const char* name;
    // Leaves a git command unfinished; returns the folder it waits in.
    std::function<std::string(StateFixture&)> leave;
    std::string command;
    std::string op;
  };
  // topic and main each change README; the git command in `dir` takes the other side.
  auto conflicted = [](const std::vector<std::string>& args, bool inTopic) {
    return [args, inTopic](StateFixture& f) {
      f.Conflict();
      std::string dir = inTopic ? f.topic : f.repo.path();
      auto r = f.env.Run(
          [&] {
            std::vector<std::string> argv{"git"};
            argv.insert(argv.end(), args.begin(), args.end());
            return argv;
          }(),
          dir);
      EXPECT_NE(r.status, 0) << r.out << r.err;
      return dir;
    };
  };
  const Case cases[] = {
      {"merge here", conflicted({"merge", "feature/topic"}, false), "rebase", "merge"},
      {"rebase here", conflicted({"rebase", "feature/topic"}, false), "rebase", "rebase"},
      {"cherry-pick in the target", conflicted({"cherry-pick", "main"}, true), "rebase", "cherry-pick"},
      {"merge in a fanout target", conflicted({"merge", "main"}, true), "fanout", "merge"},
      {"revert in a fanout target", conflicted({"revert", "--no-edit", "HEAD~1"}, true), "fanout", "revert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateFixture f;
    f.env.Set("NO_COLOR", "1");
    std::string dir = c.leave(f);
    std::string mainBefore = f.Head(f.repo.path());
    std::string topicBefore = f.Head(f.topic);
    std::string line = "a " + c.op + " is in progress in " + dir + "; run 'git " + c.op + " --continue' or 'git " +
                       c.op + " --abort' there first";

    auto r = f.env.Tandrel({c.command, "feature/topic"}, f.repo.path(), "yes\n");

    if (c.command == "rebase") {
      EXPECT_EQ(r.out, "✗ " + line + "\n");
    } else {
      EXPECT_EQ(r.out, f.Plan("  ✗ feature/topic: " + line + "\n") + StateFixture::Refused(1));
    }
    EXPECT_EQ(f.Head(f.repo.path()), mainBefore);
    EXPECT_EQ(f.Head(f.topic), topicBefore);
  }
}

// An ignored file (a local.env with secrets) where the branch brings a file of its own:
// git would replace it without a word.
TEST(GitState, IgnoredFilesAreNeverOverwritten) {
  StateFixture f;
  f.env.Set("NO_COLOR", "1");
  f.repo.Write(".gitignore", "local.env\n");
  f.repo.Commit("ignore local settings");
  std::string other = testing_support::AddSession(f.env, f.repo, "other", "feature/other");
  f.repo.Git({"merge", "-q", "main"}, f.topic);
  f.repo.Write("local.env", "SECRET=mine\n", f.topic);
  // main starts to track a file at that very path.
  f.repo.Write("local.env", "SECRET=example\n");
  f.repo.Git({"add", "-f", "local.env"});
  f.repo.Git({"commit", "-q", "-m", "example settings"});

  auto r = f.env.Tandrel({"fanout"}, f.repo.path(), "yes\n");

  std::string plan;
  for (const auto& wt : testing_support::ListWorktrees(f.repo)) {
    if (wt.path == f.topic) {
      plan += "  ● feature/topic (" + f.topic + ")\n";
      plan += "     ⚠ Untracked file local.env would be overwritten - cannot fanout\n";
    } else if (wt.path == other) {
      plan += "  ○ feature/other (" + other + ")\n     Behind by 1 commit(s)\n";
    }
  }
  EXPECT_EQ(r.out, "Fanout Plan\nSource: main (current branch)\nTargets: 2 worktree(s)\n\n" + plan + "\n" +
                       StateFixture::Refused(1));
  EXPECT_EQ(ReadFile(f.topic + "/local.env"), "SECRET=mine\n");

  // The rebase command moves the folder it runs in: the same holds there.
  f.repo.Git({"rm", "-q", "--cached", "local.env"});
  f.repo.Git({"commit", "-q", "-m", "stop tracking settings"});
  f.repo.Write("local.env", "SECRET=main's own\n");
  f.repo.Write("README.md", "main moves on\n");
  f.repo.Commit("main moves on");
  f.repo.Write("local.env", "SECRET=topic's example\n", f.topic);
  f.repo.Git({"add", "-f", "local.env"}, f.topic);
  f.repo.Git({"commit", "-q", "-m", "topic's example settings"}, f.topic);
  std::string mainBefore = f.Head(f.repo.path());

  r = f.env.Tandrel({"rebase", "feature/topic"}, f.repo.path());

  EXPECT_EQ(r.out,
            "Rebasing main onto feature/topic\n\n"
            "No uncommitted changes, rebasing existing commits...\n"
            "✗ Failed: rebasing would overwrite local.env, not tracked in " +
                f.repo.path() + "; move it out of the way first\n");
  EXPECT_EQ(ReadFile(f.repo.path() + "/local.env"), "SECRET=main's own\n");
  EXPECT_EQ(f.Head(f.repo.path()), mainBefore);
}

// The folder's own commits add a path it keeps an ignored file at, then remove it again:
// the end trees agree, yet replaying them would overwrite the file and then delete it.
TEST(GitState, IgnoredFilesInTheWayOfAReplayedCommitAreNeverOverwritten) {
  for (const std::string command : {"rebase", "fanout"}) {
    SCOPED_TRACE(command);
    StateFixture f;
    f.env.Set("NO_COLOR", "1");
    WriteFile(f.repo.path() + "/.git/info/exclude", "local.env\n");
    // rebase moves the folder it runs in; fanout moves the session.
    const std::string moving = command == "rebase" ? f.repo.path() : f.topic;
    const std::string other = command == "rebase" ? f.topic : f.repo.path();
    f.repo.Write("local.env", "SECRET=example\n", moving);
    f.repo.Git({"add", "-f", "local.env"}, moving);
    f.repo.Git({"commit", "-q", "-m", "example settings"}, moving);
    f.repo.Git({"rm", "-q", "local.env"}, moving);
    f.repo.Git({"commit", "-q", "-m", "no example settings"}, moving);
    f.repo.Write("local.env", "SECRET=mine\n", moving);
    f.repo.Write("other.txt", "moves on\n", other);
    f.repo.Commit("moves on", other);
    std::string before = f.Head(moving);

    // The paths are the worktree's, wherever in it the command runs.
    std::filesystem::create_directories(f.repo.path() + "/sub");
    auto r = f.env.Tandrel({command, "feature/topic"}, f.repo.path() + "/sub", "yes\n");

    if (command == "rebase") {
      EXPECT_EQ(r.out,
                "Rebasing main onto feature/topic\n\n"
                "No uncommitted changes, rebasing existing commits...\n"
                "✗ Failed: rebasing would overwrite local.env, not tracked in " +
                    f.repo.path() + "; move it out of the way first\n");
    } else {
      EXPECT_EQ(r.out, f.Plan("  ● feature/topic (" + f.topic +
                              ")\n     ⚠ Untracked file local.env would be overwritten - cannot fanout\n") +
                           StateFixture::Refused(1));
    }
    EXPECT_EQ(ReadFile(moving + "/local.env"), "SECRET=mine\n");
    EXPECT_EQ(f.Head(moving), before);
  }
}

// Puts a git first on PATH that runs `step` (the real git is "$real" there) before the
// real git whenever its first two words are `words`.
void gitDoingFirst(StateFixture& f, const TempDir& bin, const std::string& words, const std::string& step) {
  std::string realGit = f.env.Git(bin.path(), {"--exec-path"}) + "/git";
  WriteFile(bin / "git",
            "#!/bin/sh\nreal='" + realGit + "'\nif [ \"$1 $2\" = '" + words + "' ]; then " + step +
                "; fi\nexec \"$real\" \"$@\"\n",
            0755);
  f.env.PrependPath(bin.path());
}

// Another git holds the index while the stopped rebase is aborted: the rebase is still
// in progress, and the command says so with git's reason and the command that ends it.
TEST(GitState, AnAbortGitRefusesLeavesTheRebaseNamed) {
  for (const std::string command : {"rebase", "fanout"}) {
    SCOPED_TRACE(command);
    StateFixture f;
    f.env.Set("NO_COLOR", "1");
    TempDir bin;
    gitDoingFirst(f, bin, "rebase --abort", ": > \"$(\"$real\" rev-parse --git-path index.lock)\"");
    f.Conflict();
    const std::string moving = command == "rebase" ? f.repo.path() : f.topic;
    const std::string lock =
        command == "rebase" ? f.repo.path() + "/.git/index.lock" : f.repo.path() + "/.git/worktrees/topic/index.lock";
    std::string before = f.Head(moving);

    auto r = f.env.Tandrel({command, "feature/topic"}, f.repo.path(), "yes\n");

    const std::string failed = "rebase stopped halfway and is still in progress in " + moving +
                               ": the abort failed: error: Unable to create '" + lock +
                               "': File exists.\nFinish the abort there with: git rebase --abort\n";
    if (command == "rebase") {
      EXPECT_EQ(r.out, "Rebasing main onto feature/topic\n\nNo uncommitted changes, rebasing existing commits...\n"
                       "✗ Failed: " + failed);
    } else {
      EXPECT_EQ(r.out, f.Plan("  ○ feature/topic (" + f.topic + ")\n     Behind by 1 commit(s), 1 of its own\n") +
                           kFanoutConfirm + "Rebasing feature/topic onto main...\n  ✗ Failed: " + failed +
                           "✗ Fanout stopped at feature/topic\n");
    }
    EXPECT_TRUE(f.RebaseInProgress(moving));
    // Once the other git is done, the named command ends it.
    std::filesystem::remove(bin / "git");
    std::filesystem::remove(lock);
    f.repo.Git({"rebase", "--abort"}, moving);
    EXPECT_EQ(f.Head(moving), before);
    EXPECT_EQ(f.repo.Git({"status", "--porcelain"}, moving), "");
  }
}

// A rebase killed while it wrote its state, before it left the branch: git cannot abort
// it (the branch's name was never written), yet nothing was replayed. It is ended, and
// told as the interrupt or failure it was.
TEST(GitState, ARebaseKilledBeforeItStartedIsEnded) {
  for (const std::string command : {"rebase", "fanout"}) {
    SCOPED_TRACE(command);
    StateFixture f;
    f.env.Set("NO_COLOR", "1");
    TempDir bin;
    gitDoingFirst(f, bin, "rebase --no-autostash",
                  "mkdir \"$(\"$real\" rev-parse --git-path rebase-merge)\" && kill -9 $$");
    f.Conflict();
    const std::string moving = command == "rebase" ? f.repo.path() : f.topic;
    std::string before = f.Head(moving);

    auto r = f.env.Tandrel({command, "feature/topic"}, f.repo.path(), "yes\n");

    EXPECT_NE(r.out.find("auto-aborted: signal: killed"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("still in progress"), std::string::npos) << r.out;
    EXPECT_FALSE(f.RebaseInProgress(moving));
    EXPECT_EQ(f.Head(moving), before);
    EXPECT_EQ(f.repo.Git({"status", "--porcelain"}, moving), "");
  }
}

}  // namespace
