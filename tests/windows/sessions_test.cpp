// The Windows build end to end under Wine, against Debian's git presented as Git for
// Windows (tests/windows/fixtures/git_forward.cpp): the session commands, work with a
// program and with cmd's own words, config and info, each with its exact texts. The
// home folder is %USERPROFILE%; paths the program makes use "\", paths git lists use "/".
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/sessions.h"

namespace {

using testing_support::AddSession;
using testing_support::BesideTestProgram;
using testing_support::HasBranch;
using testing_support::ReadFile;
using testing_support::Repo;
using testing_support::StorePath;
using testing_support::TandrelBin;
using testing_support::TestEnv;

namespace fs = std::filesystem;

const std::string kPrompt = "🚀 What are you working on? ";
const std::string kHelp = "↑/↓/j/k: navigate • enter/space: select • q/esc: quit";
const std::string kMoreHelp = "/: filter • pgup/pgdn: page • home/end: first/last";

// Goes through UTF-8 characters because a path built from a plain string on Windows is read in the
// active code page, which would spoil names outside ASCII.
bool exists(const std::string& path) { return fs::exists(fs::path(std::u8string(path.begin(), path.end()))); }

// A path as Git for Windows lists it: forward slashes.
std::string asGitLists(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string selector(const std::vector<std::string>& rows) {
  std::string out = "📂 Select session to switch to:\n\n";
  for (const std::string& row : rows) out += row + "\n";
  return out + "\n" + kHelp + "\n" + kMoreHelp + "\n";
}

// The test environment with git.exe first on PATH, and under the wrapper.
struct WindowsEnv : TestEnv {
  WindowsEnv() {
    // Has to come before the first git call, which the Repo member of the fixture below may make.
    PrependPath(BesideTestProgram("git-for-windows"));
    // Tells the program a wrapper is active, so no note about shell integration follows the cd
    // line. The create test unsets it to see that note.
    Set("TANDREL_SHELL_WRAPPER", "1");
  }
};

class WindowsSessions : public ::testing::Test {
 protected:
  // Declared before the repository, which is built from it; members are initialised in this order.
  WindowsEnv env;
  Repo repo{env, "shop"};
};

TEST_F(WindowsSessions, CreateMakesTheSessionUnderTheUserProfile) {
  // No arguments at all start the create flow, with the description read from the input. "Fix
  // login page!" becomes fix-login-page: blanks turn into dashes and the closing mark is dropped.
  auto r = env.Tandrel({}, repo.path(), "Fix login page!\n");
  const std::string store = StorePath(env, "shop", "fix-login-page");
  EXPECT_EQ(store, env.home() + "\\.tandrel\\worktrees\\shop\\fix-login-page");
  // The folder appears in two forms: shortened with ~ and forward slashes for the reader, and in
  // full with backslashes after cd, where a shell has to use it.
  EXPECT_EQ(r.out, kPrompt +
                       "✓ Created session: fix-login-page\nBranch: feature/fix-login-page\n"
                       "Location: ~/.tandrel/worktrees/shop/fix-login-page\n\ncd " +
                       store + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // Asks git in the new folder, so the session is known to exist and not just to be announced.
  EXPECT_EQ(env.Git(store, {"branch", "--show-current"}), "feature/fix-login-page");

  // Without the wrapper the note follows; Windows sets no SHELL, so the bash words.
  env.Set("TANDREL_SHELL_WRAPPER", std::nullopt);
  // The named command behaves as the bare call above does.
  r = env.Tandrel({"create"}, repo.path(), "second\n");
  EXPECT_EQ(r.out, kPrompt + "✓ Created session: second\nBranch: feature/second\n"
                             "Location: ~/.tandrel/worktrees/shop/second\n\ncd " +
                       StorePath(env, "shop", "second") +
                       "\n\n💡 Note: Shell integration is not active.\n"
                       "To enable automatic directory switching, add this to your ~/.bashrc:\n"
                       "  eval \"$(tandrel shell-init)\"\n  \nThen reload your shell:\n  source ~/.bashrc\n");

  // A wrapper's handoff file (the PowerShell wrapper's, say) gets the folder instead.
  const std::string handoff = env.home() + "\\handoff";
  // The file is there and empty before the run, so what is read back later was written by the
  // program.
  testing_support::WriteFile(handoff, "");
  env.Set("TANDREL_HANDOFF_FILE", handoff);
  r = env.Tandrel({}, repo.path(), "third\n");
  // The handoff replaces the cd line. The wrapper variable is still unset here, yet the note is
  // left out as well.
  EXPECT_EQ(r.out, kPrompt + "✓ Created session: third\nBranch: feature/third\nLocation: ~/.tandrel/worktrees/shop/third\n");
  // The folder alone, with no line feed after it.
  EXPECT_EQ(ReadFile(handoff), StorePath(env, "shop", "third"));
}

TEST_F(WindowsSessions, CheckoutOpensAnExistingBranch) {
  // Capitals and an underscore, to show that only the folder's name is turned into a slug; the
  // branch keeps its spelling in the output and in git.
  repo.Git({"branch", "Feature/Login_Page"});
  auto r = env.Tandrel({"checkout", "Feature/Login_Page"}, repo.path());
  const std::string store = StorePath(env, "shop", "feature-login-page");
  EXPECT_EQ(r.out, "✓ Checked out session: feature-login-page\nBranch: Feature/Login_Page\n"
                   "Location: ~/.tandrel/worktrees/shop/feature-login-page\n\ncd " +
                       store + "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(env.Git(store, {"branch", "--show-current"}), "Feature/Login_Page");

  r = env.Tandrel({"checkout", "nope"}, repo.path());
  // The tip is part of the same output, not of the error stream.
  EXPECT_EQ(r.out, "✗ branch not found: nope\n  Tip: Use 'git branch -a' to see available branches\n");
}

// A branch only origin has: a new local branch that tracks it, and the fetch tip when no
// remote has it.
TEST_F(WindowsSessions, CheckoutMakesATrackingBranchForARemoteOnlyBranch) {
  testing_support::TempDir side;
  const std::string origin = side / "origin.git";
  env.Git(side.path(), {"init", "-q", "--bare", origin});
  repo.Git({"remote", "add", "origin", origin});
  repo.Git({"push", "-q", "origin", "main:refs/heads/remote-only"});
  auto r = env.Tandrel({"checkout", "remote-only"}, repo.path());
  const std::string store = StorePath(env, "shop", "remote-only");
  EXPECT_EQ(r.out, "✓ Checked out session: remote-only\nBranch: remote-only\n"
                   "Location: ~/.tandrel/worktrees/shop/remote-only\nTracking: origin/remote-only\n\ncd " +
                       store + "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(env.Git(store, {"rev-parse", "--abbrev-ref", "@{upstream}"}), "origin/remote-only");

  r = env.Tandrel({"checkout", "nope"}, repo.path());
  EXPECT_EQ(r.out,
            "✗ branch not found: nope\n  Tip: Use 'git branch -a' to see available branches\n"
            "  Tip: fetch first: git fetch origin\n");
}

TEST_F(WindowsSessions, SwitchFindsSessionsInGitsForwardSlashList) {
  // Switch prints paths as git lists them, so the expected texts need forward slashes, in the cd
  // line too. Create, by contrast, prints the path the program made itself.
  const std::string alpha = asGitLists(AddSession(env, repo, "alpha", "feature/alpha"));
  const std::string main = asGitLists(repo.path());
  struct Case {
    std::string arg, name, branch, path;
  };
  // A session is found by its name or by its branch, and the main folder counts as a session
  // called main.
  const Case cases[] = {
      {"alpha", "alpha", "feature/alpha", alpha},
      {"feature/alpha", "alpha", "feature/alpha", alpha},
      {"main", "main", "main", main},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // From the session's own folder too: the store is found from git's main folder.
    auto r = env.Tandrel({"switch", c.arg}, StorePath(env, "shop", "alpha"));
    EXPECT_EQ(r.out, "✓ Switched to session: " + c.name + "\nBranch: " + c.branch + "\nLocation: " + c.path +
                         "\n\ncd " + c.path + "\n");
    EXPECT_EQ(r.status, 0);
  }
  auto r = env.Tandrel({"switch", "nope"}, repo.path());
  // A miss lists what could have been typed, the main session first.
  EXPECT_EQ(r.out, "✗ Session 'nope' not found\nAvailable sessions:\n  main (main)\n  alpha (feature/alpha)\n");
}

TEST_F(WindowsSessions, ListTakesKeysFromAPipe) {
  const std::string alpha = asGitLists(AddSession(env, repo, "alpha", "feature/alpha"));
  // The j moves to the second row and the line feed acts as enter. The view is printed once,
  // before any key is taken, so the arrow is still on main although alpha is chosen.
  auto r = env.Tandrel({"list"}, repo.path(), "j\n");
  EXPECT_EQ(r.out, selector({"→ main (main)", "  alpha (feature/alpha)"}) +
                       "✓ Switched to session: alpha\nBranch: feature/alpha\nLocation: " + alpha + "\n\ncd " + alpha +
                       "\n");
  EXPECT_EQ(r.status, 0);

  // Quitting chooses nothing and moves nobody.
  r = env.Tandrel({"list"}, repo.path(), "q");
  // Only the view: no message and no cd line that a wrapper could act on. The status is still 0.
  EXPECT_EQ(r.out, selector({"→ main (main)", "  alpha (feature/alpha)"}));
  EXPECT_EQ(r.status, 0);

  // Keys from a file (cmd's "<"): the same single view as from a pipe.
  testing_support::WriteFile(repo.path() + "\\keys", "j\n");
  // The "<" needs an interpreter to open the file, hence cmd: /c runs the one command and ends,
  // and /d skips any AutoRun commands set up on the machine.
  r = env.Run({"cmd", "/d", "/c", TandrelBin() + " list <keys"}, repo.path());
  EXPECT_EQ(r.out, selector({"→ main (main)", "  alpha (feature/alpha)"}) +
                       "✓ Switched to session: alpha\nBranch: feature/alpha\nLocation: " + alpha + "\n\ncd " + alpha +
                       "\n");
  EXPECT_EQ(r.status, 0);
}

// Every session's state for scripts: the paths as Git for Windows lists them, the
// operation read from the session's own git folder, the document read by a real parser;
// and switch --print-path, the folder alone.
TEST_F(WindowsSessions, ListJsonAndPrintPath) {
  const std::string alphaFolder = AddSession(env, repo, "alpha", "feature/alpha");
  const std::string alpha = asGitLists(alphaFolder);
  testing_support::WriteFile(alphaFolder + "\\new.txt", "x");
  testing_support::WriteFile(alphaFolder + "\\notes.txt", "x");
  env.Git(alphaFolder, {"add", "new.txt"});
  const std::string gitDir = env.Git(alphaFolder, {"rev-parse", "--path-format=absolute", "--git-dir"});
  testing_support::WriteFile(gitDir + "/MERGE_HEAD", env.Git(alphaFolder, {"rev-parse", "HEAD"}) + "\n");

  auto r = env.Tandrel({"list", "--json"}, repo.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["version"], 1);
  ASSERT_EQ(doc["sessions"].size(), 2u) << r.out;
  const nlohmann::json& main = doc["sessions"][0];
  EXPECT_EQ(main["name"], "main");
  EXPECT_EQ(main["path"], asGitLists(repo.path()));
  EXPECT_EQ(main["main"], true);
  const nlohmann::json& session = doc["sessions"][1];
  EXPECT_EQ(session["name"], "alpha");
  EXPECT_EQ(session["branch"], "feature/alpha");
  EXPECT_EQ(session["path"], alpha);
  EXPECT_EQ(session["staged"], 1);
  EXPECT_EQ(session["untracked"], 1);
  EXPECT_EQ(session["operation"], "merge");
  EXPECT_EQ(session["upstream"], nullptr);
  EXPECT_TRUE(std::string(session["last_commit"]).ends_with("Z"));

  r = env.Tandrel({"switch", "--print-path", "alpha"}, repo.path());
  EXPECT_EQ(r.out, alpha + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(WindowsSessions, CleanupRemovesTheFolderAndTheBranch) {
  // Kept with its backslashes, since it is used to look at the disk and not to compare with git's
  // list.
  const std::string alpha = AddSession(env, repo, "alpha", "feature/alpha");
  AddSession(env, repo, "beta", "feature/beta");
  auto r = env.Tandrel({"cleanup", "alpha"}, repo.path(), "y\n");
  // The result follows the question directly because the typed answer is not echoed.
  EXPECT_EQ(r.out, "Delete branch feature/alpha? (y/N): ✓ Cleaned up session: alpha\n");
  EXPECT_EQ(r.status, 0);
  // Folder and branch are checked apart, since the answer to the question decides only about the
  // branch.
  EXPECT_FALSE(exists(alpha));
  EXPECT_FALSE(HasBranch(repo, "feature/alpha"));

  // With "n" the session is still cleaned up, but its branch stays.
  r = env.Tandrel({"cleanup", "beta"}, repo.path(), "n\n");
  EXPECT_EQ(r.out, "Delete branch feature/beta? (y/N): ✓ Cleaned up session: beta\n");
  EXPECT_TRUE(HasBranch(repo, "feature/beta"));
}

// The work goes through temporary index files that git is told of by a Windows path;
// staged, unstaged and untracked each arrive as they were, and the source keeps them
// (carry) or hands them to a stash (move).
TEST_F(WindowsSessions, CarryAndMoveTakeTheWorkAlong) {
  repo.Write("README.md", "staged\n");
  repo.Git({"add", "README.md"});
  repo.Write("notes.txt", "untracked\n");
  repo.Write("sub dir/more.txt", "untracked too\n");
  const std::string status = repo.Git({"status", "--porcelain", "--untracked-files=all"});
  const std::string staged = repo.Git({"diff", "--cached"});

  auto r = env.Tandrel({"create", "--carry", "carried"}, repo.path());
  const std::string carried = StorePath(env, "shop", "carried");
  EXPECT_EQ(r.out, "✓ Created session: carried\nBranch: feature/carried\nLocation: ~/.tandrel/worktrees/shop/carried\n"
                   "✓ Carried uncommitted changes from main; they stay there too\n\ncd " +
                       carried + "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(env.Git(carried, {"status", "--porcelain", "--untracked-files=all"}), status);
  EXPECT_EQ(env.Git(carried, {"diff", "--cached"}), staged);
  EXPECT_EQ(repo.Git({"status", "--porcelain", "--untracked-files=all"}), status);
  EXPECT_EQ(repo.Git({"stash", "list"}), "");

  r = env.Tandrel({"create", "--move", "moved"}, repo.path());
  const std::string moved = StorePath(env, "shop", "moved");
  const std::string stash = repo.Git({"rev-parse", "refs/stash"});
  EXPECT_EQ(r.out, "✓ Created session: moved\nBranch: feature/moved\nLocation: ~/.tandrel/worktrees/shop/moved\n"
                   "✓ Moved uncommitted changes from main\n"
                   "💡 Saved uncommitted changes of main in stash " +
                       stash + "; get them back with: git stash apply " + stash + "\n\ncd " + moved + "\n");
  EXPECT_EQ(env.Git(moved, {"status", "--porcelain", "--untracked-files=all"}), status);
  EXPECT_EQ(repo.Git({"status", "--porcelain", "--untracked-files=all"}), "");
  EXPECT_FALSE(exists(repo.path() + "\\notes.txt"));
}

class WindowsWork : public WindowsSessions {
 protected:
  // The work command in the main session (the first row, chosen with enter).
  testing_support::RunResult work(const std::vector<std::string>& words) {
    // The "--" ends the command's own options, so words that begin with a dash reach the program
    // that is run.
    std::vector<std::string> args{"work", "--"};
    args.insert(args.end(), words.begin(), words.end());
    return env.Tandrel(args, repo.path(), "\n");
  }
  // The words are shown joined by blanks without quotes. The program name is always followed by
  // one blank, so with no further words the line ends in a blank, which callers have to include.
  std::string header(const std::string& line) {
    return selector({"→ main (main)"}) + "→ Executing in session 'main': " + line + "\n  Location: " +
           asGitLists(repo.path()) + "\n\n";
  }
};

TEST_F(WindowsWork, RunsAProgramWithItsWordsInTheSessionsFolder) {
  const std::string printArgs = BesideTestProgram("print_args.exe");
  auto r = work({printArgs, "a b", "say \"hi\"", "%PATH%", "C:\\dir\\"});
  EXPECT_EQ(r.out, header(printArgs + " a b say \"hi\" %PATH% C:\\dir\\") + "[a b]\n[say \"hi\"]\n[%PATH%]\n[C:\\dir\\]\n");
  EXPECT_EQ(r.status, 0);

  r = work({"cmd", "/c", "cd"});
  EXPECT_EQ(r.out, header("cmd /c cd") + repo.path() + "\r\n");

  env.Set("TEST_EXIT_STATUS", "3");
  r = work({printArgs});
  EXPECT_EQ(r.out, header(printArgs + " ") + "✗ Command execution failed: exit status 3\n");
  EXPECT_EQ(r.status, 3);  // the command's own

  r = work({"no-such-program"});
  EXPECT_EQ(r.out, header("no-such-program ") +
                       "✗ Command execution failed: exec: \"no-such-program\": executable file not found in %PATH%\n");
  EXPECT_EQ(r.status, 127);  // as shells say it
}

TEST_F(WindowsWork, CmdsOwnWordsGoToCmdWhateverTheirCase) {
  struct Case {
    std::vector<std::string> words;
    std::string line, output;
  };
  const Case cases[] = {
      {{"echo", "hello", "world"}, "echo hello world", "hello world\r\n"},
      {{"Echo", "mixed"}, "Echo mixed", "mixed\r\n"},
      {{"ECHO", "loud"}, "ECHO loud", "loud\r\n"},
      // The words are joined unquoted, as the design has it: cmd sees two words.
      {{"echo", "a b"}, "echo a b", "a b\r\n"},
      // cd in a child interpreter leaves nobody elsewhere.
      {{"cd", ".."}, "cd ..", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // None of these words is a program on disk that the command could start by itself; they work
    // because cmd gets them, in whatever case they are typed.
    auto r = work(c.words);
    EXPECT_EQ(r.out, header(c.line) + c.output);
    EXPECT_EQ(r.status, 0);
  }
  auto r = work({"type", "missing.txt"});
  // A failure inside cmd is reported like that of any program. Only standard output is compared,
  // so cmd's own wording does not matter here.
  EXPECT_EQ(r.out, header("type missing.txt") + "✗ Command execution failed: exit status 1\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(WindowsSessions, ConfigAndInfo) {
  const std::string configDir = env.home() + "\\.tandrel";
  const std::string file = configDir + "\\config.yaml";
  // Asked before any file exists: the path is worked out, not found.
  auto r = env.Tandrel({"config", "path"}, repo.path());
  EXPECT_EQ(r.out, file + "\n");

  // The defaults, shown while there is no config file yet.
  const std::string shown =
      "⚙️  tandrel Configuration\n\nBranch:\n  Prefix: feature/\n\nWorktree:\n  Relative path: ../\n\n"
      "UI:\n  Show emoji: true\n  Color scheme: default\n\nGit:\n  Default branch: main\n  Auto fetch: false\n\n"
      "Config file: " +
      file + "\n";
  EXPECT_EQ(env.Tandrel({"config"}, repo.path()).out, shown);

  r = env.Tandrel({"config", "init"}, repo.path());
  EXPECT_EQ(r.out, "✓ Created default config at: " + file + "\n\nYou can now edit this file to customize tandrel behavior.\n");
  // The written file must hold the same defaults as the display above; the check after it reads
  // them back and expects the same text as before.
  EXPECT_EQ(ReadFile(file),
            "branch:\n    prefix: feature/\nworktree:\n    relative_path: ../\nui:\n    show_emoji: true\n"
            "    color_scheme: default\ngit:\n    default_branch: main\n    auto_fetch: false\n");
  EXPECT_EQ(env.Tandrel({"config"}, repo.path()).out, shown);

  // A prefix from the file is used by create.
  testing_support::WriteFile(file, "branch:\n  prefix: win/\n");
  // The file now holds only the prefix, so a file may leave out the other settings.
  r = env.Tandrel({}, repo.path(), "task\n");
  EXPECT_EQ(r.out.find("Branch: win/task\n") != std::string::npos, true) << r.out;

  // info names the build's version, as `tandrel version` does.
  std::string version = env.Tandrel({"version"}, repo.path()).out;
  // Takes the second word of the output: "tandrel " is 8 bytes, and the version runs from there to
  // the next blank.
  version = version.substr(8, version.find(' ', 8) - 8);
  r = env.Tandrel({"info"}, repo.path());
  // The one worktree counted is the session "task" created above; the repository's main folder is
  // not included, or the total would be 2.
  EXPECT_EQ(r.out, "📊 tandrel Information\n\nPaths:\n  Config directory: " + configDir +
                       "\n  Worktrees stored in: " + configDir +
                       "\\worktrees\n\nCurrent Repository:\n  Name: shop\n  Path: " + repo.path() +
                       "\n\nStatistics:\n  Total repositories: 1\n  Total worktrees: 1\n\nVersion:\n  tandrel: " + version +
                       "\n");
}

// Started by Explorer (a stand-in named explorer.exe), the program says where to run it,
// waits so the words can be read before its console closes, and runs nothing.
TEST_F(WindowsSessions, StartedFromTheDesktop) {
  // A steady clock, so a change of the system time during the run cannot spoil the measured wait.
  auto start = std::chrono::steady_clock::now();
  auto r = env.Run({BesideTestProgram("desktop\\explorer.exe"), TandrelBin(), "config", "init"}, repo.path());
  auto waited = std::chrono::steady_clock::now() - start;
  // The words go to the error stream, and standard output stays empty.
  EXPECT_EQ(r.err, "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  // Only a lower bound, so a slow machine does not fail the test.
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  // The arguments asked for a config file; its absence proves that the command was not carried
  // out.
  EXPECT_FALSE(exists(env.home() + "\\.tandrel\\config.yaml"));
}

}  // namespace
