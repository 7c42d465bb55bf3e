// Shell commands on Windows: the sh.exe that comes with Git for Windows, found from the
// git.exe on PATH.
#include <optional>

#include "platform/command_line.h"
#include "platform/env.h"
#include "platform/process_win32.h"
#include "platform/shell_command.h"

namespace platform {
namespace {

// Where Git for Windows keeps sh.exe, from the folder of the git.exe on PATH: cmd\git.exe
// and bin\git.exe beside bin\ and usr\bin\, mingw64\bin\git.exe one level further down.
std::vector<std::string> shellCandidates(const std::string& gitFolder) {
  const std::string up = DirName(gitFolder);
  const std::string upTwice = DirName(up);
  return {JoinPath({gitFolder, "sh.exe"}),          JoinPath({up, "bin", "sh.exe"}),
          JoinPath({up, "usr", "bin", "sh.exe"}),    JoinPath({upTwice, "bin", "sh.exe"}),
          JoinPath({upTwice, "usr", "bin", "sh.exe"})};
}

// Our own environment changed for the time one lives, put back as it was after.
class ScopedEnvChanges {
 public:
  explicit ScopedEnvChanges(const EnvChanges& changes) {
    for (const std::string& name : changes.Unset) change(name, std::nullopt);
    for (const auto& [name, value] : changes.Set) change(name, value);
  }
  ~ScopedEnvChanges() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetEnv(it->first, it->second);
  }
  ScopedEnvChanges(const ScopedEnvChanges&) = delete;
  ScopedEnvChanges& operator=(const ScopedEnvChanges&) = delete;

 private:
  void change(const std::string& name, const std::optional<std::string>& value) {
    std::optional<std::string> old;
    if (HasEnv(name.c_str())) old = Getenv(name.c_str());
    saved_.emplace_back(name, old);
    SetEnv(name, value);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

errors::Result<std::string> PosixShell() {
  std::string git = LookPath("git");
  if (git.empty()) return errors::Error("no shell to run the command: git.exe is not on PATH, and its sh.exe comes with it");
  for (const std::string& candidate : shellCandidates(DirName(git))) {
    if (PathExists(candidate)) return candidate;
  }
  return errors::Error("no shell to run the command: no sh.exe beside " + git +
                       " (it comes with Git for Windows, in its bin or usr\\bin folder)");
}

ProcessResult RunShellCommand(const std::string& command, const std::string& dir, const EnvChanges& env) {
  errors::Result<std::string> shell = PosixShell();
  if (!shell.ok()) return ProcessResult::NotStarted(shell.error(), 127);
  // The console's ctrl-c reaches the shell and everything it starts, and is recorded as
  // ours too (under the caller's interrupt scope); the command's end is waited for.
  ScopedEnvChanges changed(env);
  return RunCommandLine(*shell, JoinWindowsCommandLine({*shell, "-c", command}), dir, OutputMode::Interactive,
                        true);
}

}  // namespace platform
