// Shell commands on POSIX: /bin/sh in a process group of its own that holds the terminal
// while it runs, as a shell runs a job.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/interrupt.h"
#include "platform/shell_command.h"

extern char** environ;

namespace platform {
namespace {

constexpr const char* kShell = "/bin/sh";

// Our environment ("NAME=value" entries, names compared exactly) after `changes`: the
// entries of names set or taken away left out, those set added at the end.
std::vector<std::string> changedEnvironment(const std::vector<std::string>& env, const EnvChanges& changes) {
  auto named = [](const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name);
  };
  auto changed = [&](const std::string& entry) {
    for (const std::string& name : changes.Unset) {
      if (named(entry, name)) return true;
    }
    for (const auto& [name, value] : changes.Set) {
      if (named(entry, name)) return true;
    }
    return false;
  };
  std::vector<std::string> out;
  for (const std::string& entry : env) {
    if (!changed(entry)) out.push_back(entry);
  }
  for (const auto& [name, value] : changes.Set) out.push_back(name + "=" + value);
  return out;
}

// Gives the terminal on standard input to `group`, when it is ours to give: we are in
// its foreground group. A call from the background would stop us, so SIGTTOU is held
// back meanwhile. False when the terminal stays as it was.
bool giveTerminalTo(pid_t group) {
  if (!::isatty(STDIN_FILENO) || ::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return false;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &block, &old);
  bool given = ::tcsetpgrp(STDIN_FILENO, group) == 0;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return given;
}

void takeTerminalBack() {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &block, &old);
  (void)::tcsetpgrp(STDIN_FILENO, ::getpgrp());
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The child starts with an empty signal mask and the signals we may handle at their
// default handling; one that is ignored (nohup) stays ignored, as the process runner
// does. The job-control signals are always at their default, as a shell starts a job.
errors::Status setUpAttributes(posix_spawnattr_t* attr) {
  sigset_t toDefault, empty;
  sigemptyset(&toDefault);
  sigemptyset(&empty);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGWINCH, SIGCHLD}) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    sigaddset(&toDefault, sig);
  }
  for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP}) sigaddset(&toDefault, sig);
  int rc = posix_spawnattr_setsigdefault(attr, &toDefault);
  if (rc == 0) rc = posix_spawnattr_setsigmask(attr, &empty);
  if (rc == 0) rc = posix_spawnattr_setpgroup(attr, 0);
  if (rc == 0) {
    rc = posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  }
  if (rc != 0) return errors::Error(std::string("posix_spawnattr: ") + std::strerror(rc));
  return {};
}

// The child keeps our standard handles, starts in `dir`, and gets no other descriptor
// of ours that was opened without close-on-exec.
int setUpFileActions(posix_spawn_file_actions_t* actions, const std::string& dir) {
  int rc = posix_spawn_file_actions_addchdir_np(actions, dir.c_str());
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(actions, 3);
#endif
  return rc;
}

void sleepBriefly() {
  struct timespec pause {0, 10 * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
}

// How long a group that was asked to end gets before it is killed.
constexpr int kGraceTicks = 300;  // of 10 ms: 3 s

// ctrl-z at the terminal stopped the command's group, which held the terminal: as a
// shell does with a job, we stop too, with the terminal back in our group, so the user's
// shell has it again. Once we go on (fg), so does the command, with the terminal. When
// nothing can continue us (our group is orphaned) the stop is not taken, and the
// command goes on at once.
void stopWithTheCommand(pid_t group, bool holdsTerminal) {
  if (holdsTerminal) takeTerminalBack();
  ::raise(SIGTSTP);
  if (holdsTerminal) giveTerminalTo(group);
  ::killpg(group, SIGCONT);
}

// Waits for the shell to end. An interrupt recorded meanwhile (it reached us, not the
// group) is passed on to the group; a group that outlives the grace after it is killed.
int waitForGroup(pid_t pid, bool holdsTerminal) {
  int status = 0;
  int ticksSinceAsked = -1;
  for (;;) {
    pid_t got = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (got == pid && WIFSTOPPED(status)) {
      // One that read the terminal before it was given it goes on now that it has it.
      if (WSTOPSIG(status) != SIGTSTP && holdsTerminal) {
        ::killpg(pid, SIGCONT);
      } else if (!Interrupted()) {
        stopWithTheCommand(pid, holdsTerminal);
      }
      continue;
    }
    if (got == pid) return status;
    if (got < 0 && errno != EINTR) return -1;
    if (Interrupted()) {
      if (ticksSinceAsked < 0) {
        ::killpg(pid, SIGTERM);
        // A job stopped meanwhile must be able to take the signal.
        ::killpg(pid, SIGCONT);
        ticksSinceAsked = 0;
      } else if (++ticksSinceAsked == kGraceTicks) {
        ::killpg(pid, SIGKILL);
      }
    }
    sleepBriefly();
  }
}

// After an interrupt nothing the command started outlives it: what is left of its group
// (a job it put in the background, which ignores ctrl-c) is asked to end.
void endGroupAfterInterrupt(pid_t group) {
  if (!Interrupted()) return;
  ::killpg(group, SIGTERM);
  ::killpg(group, SIGCONT);
}

}  // namespace

errors::Result<std::string> PosixShell() { return std::string(kShell); }

ProcessResult RunShellCommand(const std::string& command, const std::string& dir, const EnvChanges& env) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) entries.emplace_back(*e);
  std::vector<std::string> changed = changedEnvironment(entries, env);
  std::vector<char*> envp;
  for (std::string& entry : changed) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string shell = kShell;
  std::string dashC = "-c";
  std::string script = command;
  std::vector<char*> argv = {shell.data(), dashC.data(), script.data(), nullptr};

  posix_spawn_file_actions_t actions;
  if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) {
    return ProcessResult::NotStarted(errors::Error(std::string("posix_spawn_file_actions_init: ") + std::strerror(rc)), 1);
  }
  int rc = setUpFileActions(&actions, dir);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  errors::Status attrs = setUpAttributes(&attr);
  if (rc != 0 || !attrs.ok()) {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (!attrs.ok()) return ProcessResult::NotStarted(attrs.error(), 1);
    return ProcessResult::NotStarted(errors::Error(std::string("posix_spawn_file_actions: ") + std::strerror(rc)), 1);
  }

  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = 0;
  rc = ::posix_spawn(&pid, kShell, &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    std::string why = ::access(dir.c_str(), X_OK) != 0 ? "chdir " + dir + ": " + std::strerror(errno)
                                                     : std::string("fork/exec ") + kShell + ": " + std::strerror(rc);
    return ProcessResult::NotStarted(errors::Error(why), rc == ENOENT ? 127 : 126);
  }
  // The parent sets the group too, so it is there before either goes on (as shells do).
  ::setpgid(pid, pid);
  bool gaveTerminal = giveTerminalTo(pid);
  // Had it read the terminal before it was given it, it stopped; it goes on now.
  if (gaveTerminal) ::killpg(pid, SIGCONT);

  int status = waitForGroup(pid, gaveTerminal);
  if (gaveTerminal) takeTerminalBack();

  ProcessResult result;
  if (status < 0) {
    result.error = errors::Error(std::string("wait: ") + std::strerror(errno));
    result.shellStatus = 1;
    return result;
  }
  if (WIFEXITED(status)) {
    endGroupAfterInterrupt(pid);
    result.shellStatus = WEXITSTATUS(status);
    if (result.shellStatus != 0) result.error = errors::Error("exit status " + std::to_string(result.shellStatus));
    return result;
  }
  int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.shellStatus = 128 + sig;
  result.error = errors::Error("signal: " + std::to_string(sig));
  // ctrl-c or a hang-up at the terminal went to the group that held it, not to us: it
  // was meant for the whole job, so it is recorded as ours too.
  if (gaveTerminal && !Interrupted() && (sig == SIGINT || sig == SIGHUP)) ::raise(sig);
  endGroupAfterInterrupt(pid);
  return result;
}

}  // namespace platform
