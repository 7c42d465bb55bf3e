// The manual page tandrel(1), which the build writes from the same command tree that
// --help reads, so that the page and the help cannot disagree.
#include <string>

#include "cli/manpage.h"
#include "cmd/commands.h"
#include "version/version.h"

namespace cmd {
namespace {

constexpr const char* kWrapperText =
    R"TXT(A program cannot change the folder of the shell that started it. So every command that moves you into a session (create, checkout, list and switch) ends with a line "cd <folder>", and the shell wrapper, a shell function that "tandrel shell-init" prints, runs tandrel, finds that line and moves the shell into the folder. Without the wrapper, tandrel prints the line and a note on how to add it. Add it to your shell's start-up file once:

  echo 'eval "$(tandrel shell-init)"' >> ~/.bashrc   # bash
  echo 'eval "$(tandrel shell-init)"' >> ~/.zshrc    # zsh

The completion scripts for bash, zsh and fish are installed with the program; "tandrel completion <shell>" prints them for other setups.)TXT";

constexpr const char* kSettingsFile = "~/.tandrel/config.yaml";
constexpr const char* kSettingsText =
    R"TXT(The settings file. It is optional: without it every command uses the defaults. "tandrel config init" writes it with the defaults and "tandrel config" shows it. The prefix under branch (default "feature/") is put in front of every new session's branch name.)TXT";

constexpr const char* kStoreFolder = "~/.tandrel/worktrees/<repository>/<session>";
constexpr const char* kStoreText =
    R"TXT(The store folder. Each session is a git worktree in here, named after its description, in a folder for its repository. tandrel keeps no other record: sessions are found in git's list of worktrees on every run.)TXT";

constexpr const char* kSeeAlso = "git(1), git-worktree(1), gh(1)";

// The date part of a build time such as "2024-05-01T10:00:00Z"; empty for "unknown".
std::string buildDate(const std::string& buildTime) {
  if (buildTime.size() < 10 || buildTime[4] != '-' || buildTime[7] != '-') return "";
  return buildTime.substr(0, 10);
}

}  // namespace

std::string ManPageText() {
  version::Info info = version::Get();
  cli::ManPage page;
  page.Date = buildDate(info.BuildTime);
  page.Source = "tandrel " + info.Version;
  page.Sections = {
      {"SHELL WRAPPER", kWrapperText, {}},
      {"FILES", "", {{kSettingsFile, kSettingsText}, {kStoreFolder, kStoreText}}},
      {"SEE ALSO", kSeeAlso, {}},
  };
  std::unique_ptr<cli::Command> root = NewRootCmd();
  cli::AttachParserCommands(*root);
  return cli::ManPageText(*root, page);
}

}  // namespace cmd
