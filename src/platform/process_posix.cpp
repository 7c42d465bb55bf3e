// Process runner on POSIX: posix_spawn with pipes, no shell in between.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/env.h"
#include "platform/interrupt.h"
#include "text/text.h"

extern char** environ;

namespace platform {
namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The system's text for an error number, in lower case as the rest of our messages.
std::string sysError(int err) {
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// The folders of PATH that programs are looked up in, in order. An empty or relative
// entry names the working folder, which may be a checkout of someone else's repository:
// never run a "git" planted there.
std::vector<std::string> searchFolders() {
  std::vector<std::string> folders;
  std::string path = Getenv("PATH");
  for (std::string_view dir : text::SplitList(path, ':')) {
    if (dir.front() == '/') folders.emplace_back(dir);
  }
  return folders;
}

// The statuses shells give for a program they could not run.
constexpr int kNotFoundStatus = 127;
constexpr int kNotRunnableStatus = 126;

// Whether a shell would find `program` and fail to run it (a file without the right to
// run it, a folder named as the program) rather than find nothing: LookPath passed over it.
bool foundButNotRunnable(const std::string& program) {
  struct stat st {};
  if (program.find('/') != std::string::npos) return ::stat(program.c_str(), &st) == 0;
  for (const std::string& dir : searchFolders()) {
    std::string candidate = dir + "/" + program;
    if (::stat(candidate.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return true;
  }
  return false;
}

// 128 + N for signal N, as shells report it.
int shellStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    std::string text = "signal: " + text::AsciiLower(::strsignal(WTERMSIG(status)));
#ifdef WCOREDUMP
    if (WCOREDUMP(status)) text += " (core dumped)";
#endif
    return text;
  }
  return "exit status " + std::to_string(status);
}

// Closes a descriptor on scope exit.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A pipe whose ends are not inherited by children (dup2 onto 0-2 clears the flag there).
bool makePipe(int fds[2]) {
#if defined(__APPLE__)
  if (::pipe(fds) != 0) return false;
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  return true;
#else
  return ::pipe2(fds, O_CLOEXEC) == 0;
#endif
}

// Ignores SIGINT and SIGQUIT while a foreground child runs, as system(3) does.
struct IgnoreInterrupts {
  struct sigaction oldInt {}, oldQuit {};
  IgnoreInterrupts() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGINT, &ign, &oldInt);
    ::sigaction(SIGQUIT, &ign, &oldQuit);
  }
  ~IgnoreInterrupts() {
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;
};

// Reads both pipes to their end (the second one only when `fd2` is open), so a child
// that fills one while we wait on the other never stalls.
void readAll(int fd1, std::string& out1, int fd2, std::string& out2) {
  struct pollfd fds[2] = {{fd1, POLLIN, 0}, {fd2, POLLIN, 0}};
  std::string* outs[2] = {&out1, &out2};
  char buf[16384];
  int remaining = fd2 >= 0 ? 2 : 1;
  while (remaining > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        outs[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll skips a negative descriptor
        --remaining;
      }
    }
  }
}

// The signals a child starts with at their default handling: those we may have handled
// or ignored ourselves. A signal that was ignored when this program started (nohup, a
// background job of a shell without job control) stays ignored in the child, as a
// shell's children inherit it: git must not die of the ctrl-c we ignore ourselves.
sigset_t signalsToDefault() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGWINCH, SIGCHLD}) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  return set;
}

// Read before main runs, so before the program handles or ignores any signal itself.
const sigset_t kSignalsToDefault = signalsToDefault();

}  // namespace

std::string LookPath(const std::string& program) {
  if (program.empty()) return "";
  if (program.find('/') != std::string::npos) return isExecutableFile(program) ? program : "";
  for (const std::string& dir : searchFolders()) {
    std::string candidate = dir + "/" + program;
    if (isExecutableFile(candidate)) return candidate;
  }
  return "";
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& dir, OutputMode mode) {
  ProcessResult result;
  std::string path = LookPath(program);
  if (path.empty()) {
    result.error = errors::Error("exec: \"" + program + "\": executable file not found in $PATH");
    result.shellStatus = foundButNotRunnable(program) ? kNotRunnableStatus : kNotFoundStatus;
    return result;
  }
  // The child changes folder before it starts the program, so a relative program path
  // must be taken from ours.
  if (path.front() != '/' && !dir.empty()) {
    if (auto cwd = CurrentDir()) path = *cwd + "/" + path;
  }

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  bool collect = mode == OutputMode::Combined || mode == OutputMode::Stdout || mode == OutputMode::Separate;
  Fd readEnd, writeEnd, errReadEnd, errWriteEnd;
  if (collect) {
    int fds[2];
    if (!makePipe(fds)) {
      result.error = errors::Error("pipe: " + sysError(errno));
      result.shellStatus = 1;
      return result;
    }
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
  }
  if (mode == OutputMode::Separate) {
    int fds[2];
    if (!makePipe(fds)) {
      result.error = errors::Error("pipe: " + sysError(errno));
      result.shellStatus = 1;
      return result;
    }
    errReadEnd.fd = fds[0];
    errWriteEnd.fd = fds[1];
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (mode != OutputMode::Interactive) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  switch (mode) {
    case OutputMode::Combined:
      posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 1);
      posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 2);
      break;
    case OutputMode::Stdout:
      posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 1);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      break;
    case OutputMode::Separate:
      posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 1);
      posix_spawn_file_actions_adddup2(&actions, errWriteEnd.fd, 2);
      break;
    case OutputMode::Silent:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      break;
    case OutputMode::Terminal:
    case OutputMode::Interactive:
      break;
  }
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Descriptors opened without close-on-exec elsewhere in the program stay ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif

  // The child starts with the signal handling we started with and an empty mask,
  // whatever we set since.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &kSignalsToDefault);
  posix_spawnattr_setsigmask(&attr, &empty);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#if defined(__APPLE__)
  // Pipes made there are marked close-on-exec only after they exist; a child started
  // meanwhile by another thread would keep one open. The child gets its three outputs
  // and nothing else.
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
  // After an interrupt, what runs undoes half-done work, and a shielded step must not
  // stop halfway: in a process group of its own, ctrl-c or the terminal's hang-up does
  // not reach the child.
  if (ShieldChildren() && mode != OutputMode::Interactive) {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);

  std::fflush(stdout);
  std::fflush(stderr);

  std::optional<IgnoreInterrupts> ignore;
  if (mode == OutputMode::Interactive) ignore.emplace();

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    // A folder that cannot be entered fails the spawn too; name the folder then.
    struct stat st {};
    if (!dir.empty() && ::stat(dir.c_str(), &st) != 0) {
      result.error = errors::Error("chdir " + dir + ": " + sysError(errno));
      result.shellStatus = 1;
    } else if (!dir.empty() && !S_ISDIR(st.st_mode)) {
      result.error = errors::Error("chdir " + dir + ": " + sysError(ENOTDIR));
      result.shellStatus = 1;
    } else {
      result.error = errors::Error("fork/exec " + path + ": " + sysError(rc));
      // A script whose interpreter is missing, as shells count it; else a file that is
      // there but cannot be run.
      result.shellStatus = rc == ENOENT ? kNotFoundStatus : kNotRunnableStatus;
    }
    return result;
  }

  if (collect) {
    ::close(writeEnd.fd);
    writeEnd.fd = -1;
    if (errWriteEnd.fd >= 0) {
      ::close(errWriteEnd.fd);
      errWriteEnd.fd = -1;
    }
    readAll(readEnd.fd, result.output, errReadEnd.fd, result.errorOutput);
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = errors::Error("wait: " + sysError(errno));
      result.shellStatus = 1;
      return result;
    }
  }
  if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) result.error = errors::Error(describeStatus(status));
  result.shellStatus = shellStatusOf(status);
  return result;
}

ProcessResult RunShellBuiltin(const std::string& name, const std::vector<std::string>& args, const std::string& dir) {
  // The script is only "$@": sh runs its positional words as one command, each word as
  // it was given, so blanks, ";" or "$" in them stay text. "sh" fills $0.
  std::vector<std::string> shellArgs = {"-c", "\"$@\"", "sh", name};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  return RunProcess("/bin/sh", shellArgs, dir, OutputMode::Interactive);
}

}  // namespace platform
