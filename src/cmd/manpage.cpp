// The manual page tandrel(1), which the build writes from the same command tree that
// --help reads, so that the page and the help cannot disagree.
#include <string>

#include "cli/manpage.h"
#include "cmd/commands.h"
#include "version/version.h"

namespace cmd {
namespace {

// Joins fixed prose about the shell wrapper, exit statuses, files and related pages with the
// version details and a freshly built command tree, and returns the finished page as a string.
// Commands and flags come from the tree, so they follow the code. The prose does not: a change in
// behaviour that it describes must be repeated here by hand.
constexpr const char* kWrapperText =
    R"TXT(A program cannot change the folder of the shell that started it. The shell wrapper, a shell function that "tandrel shell-init <shell>" prints, runs tandrel for you: a command that moves you into a session (create, checkout, list, switch, and cleanup when it removes the session you stand in) hands it the folder, and the wrapper moves the shell there. Without the wrapper such a command ends with an empty line and "cd <folder>", and a note on how to add the wrapper. Add the line for your shell to its start-up file (~/.bashrc, ~/.zshrc, ~/.config/fish/config.fish or $PROFILE):

  eval "$(tandrel shell-init bash)"
  eval "$(tandrel shell-init zsh)"
  tandrel shell-init fish | source
  tandrel shell-init powershell | Out-String | Invoke-Expression

The wrapper also completes commands, flags and session names. The completion scripts installed with the program do the same without it; "tandrel completion <shell>" prints them.)TXT";

// Handlers return no status, so this text ties 1 to the printed "✗" line; an empty description
// given to create is one such case.
constexpr const char* kExitStatusText =
    R"TXT(0 when the command did what was asked, found nothing to do, or was left without a choice (q, esc or ctrl-c in a list). 1 when it printed a "✗" line (also when it did the rest of its work, as cleanup --all does when one removal fails), or when the command line is wrong. work ends with the status of the command it ran, as a shell reports it: its exit status, 128 + N when signal N ended it, 127 when it was not found, 126 when it could not be run. Otherwise ctrl-c, SIGTERM and a closed terminal end tandrel as that signal ends a program.)TXT";

constexpr const char* kSettingsFile = "~/.tandrel/config.yaml";
// The default prefix is spelled out here, not read from the config defaults, so the two must be
// changed together.
constexpr const char* kSettingsText =
    R"TXT(The settings file. It is optional: without it every command uses the defaults. "tandrel config init" writes it with the defaults and "tandrel config" shows it. The prefix under branch (default "feature/") is put in front of every new session's branch name.)TXT";

constexpr const char* kStoreFolder = "~/.tandrel/worktrees/<repository>/<session>";
constexpr const char* kStoreText =
    R"TXT(The store folder. Each session is a git worktree in here, named after its description, in a folder for its repository. tandrel keeps no other record: sessions are found in git's list of worktrees on every run.)TXT";

constexpr const char* kSeeAlso = "git(1), git-worktree(1), gh(1)";

// The date part of a build time such as "2024-05-01T10:00:00Z"; empty for "unknown".
std::string buildDate(const std::string& buildTime) {
  // The length test comes first so that places 4 and 7 exist; "unknown" has seven characters and
  // stops there. Only the two dashes are checked, not the digits.
  if (buildTime.size() < 10 || buildTime[4] != '-' || buildTime[7] != '-') return "";
  return buildTime.substr(0, 10);
}

}  // namespace

std::string ManPageText() {
  version::Info info = version::Get();
  cli::ManPage page;
  page.Date = buildDate(info.BuildTime);
  page.Source = "tandrel " + info.Version;
  // An entry holds a heading, its text and a list of name and description pairs; FILES leaves the
  // text empty and uses two pairs.
  page.Sections = {
      {"SHELL WRAPPER", kWrapperText, {}},
      {"EXIT STATUS", kExitStatusText, {}},
      {"FILES", "", {{kSettingsFile, kSettingsText}, {kStoreFolder, kStoreText}}},
      {"SEE ALSO", kSeeAlso, {}},
  };
  std::unique_ptr<cli::Command> root = NewRootCmd();
  // Must run before rendering: the root from NewRootCmd does not yet hold the parser's own
  // commands, and the page would leave them out.
  cli::AttachParserCommands(*root);
  return cli::ManPageText(*root, page);
}

}  // namespace cmd
