// Process runner on POSIX: posix_spawn with pipes, no shell in between.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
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
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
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

// The error of a call that returns an error number, named after the call; none for 0.
errors::Status checked(int rc, const char* call) {
  if (rc == 0) return {};
  return errors::Error(std::string(call) + ": " + sysError(rc));
}

ProcessResult notFound(const std::string& program) {
  return ProcessResult::NotStarted(errors::Error("exec: \"" + program + "\": executable file not found in $PATH"),
                   foundButNotRunnable(program) ? kNotRunnableStatus : kNotFoundStatus);
}

// The argument vector posix_spawn takes; it points into `program` and `args`.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The pipes a run's output is collected through: standard output (with standard error
// in Combined mode), and standard error on a pipe of its own in Separate mode.
struct OutputPipes {
  Fd outRead, outWrite, errRead, errWrite;

  errors::Status Open(OutputMode mode) {
    if (CollectsOutput(mode)) {
      if (errors::Status st = open(outRead, outWrite); !st.ok()) return st;
    }
    if (mode == OutputMode::Separate) return open(errRead, errWrite);
    return {};
  }

  // Our copies of the child's ends go, so the pipes end when the child's do.
  void CloseChildEnds() {
    outWrite.Close();
    errWrite.Close();
  }

 private:
  static errors::Status open(Fd& readEnd, Fd& writeEnd) {
    int fds[2];
    if (!makePipe(fds)) return errors::Error("pipe: " + sysError(errno));
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    return {};
  }
};

// The file actions a child starts with, destroyed on every way out. Each one that cannot
// be added fails the run: a child never starts with one missing (in our own folder, say,
// instead of the one it was meant to run in).
class FileActions {
 public:
  FileActions() : initError_(posix_spawn_file_actions_init(&actions_)) {}
  ~FileActions() {
    if (initError_ == 0) posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  errors::Status Init() const { return checked(initError_, "posix_spawn_file_actions_init"); }
  errors::Status Open(int fd, const char* path, int flags) {
    return checked(posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0), "posix_spawn_file_actions_addopen");
  }
  errors::Status Dup(int from, int to) {
    return checked(posix_spawn_file_actions_adddup2(&actions_, from, to), "posix_spawn_file_actions_adddup2");
  }
  errors::Status Chdir(const std::string& dir) {
    return checked(posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str()),
                   "posix_spawn_file_actions_addchdir_np");
  }
  errors::Status Inherit(int fd);
  errors::Status CloseFrom(int fd);
  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  int initError_;
};

#if defined(__APPLE__)
// Only the descriptors file actions name stay open in a child started with
// POSIX_SPAWN_CLOEXEC_DEFAULT (see setUpAttributes): our own outputs are named to keep them.
errors::Status FileActions::Inherit(int fd) {
  return checked(posix_spawn_file_actions_addinherit_np(&actions_, fd), "posix_spawn_file_actions_addinherit_np");
}
#else
errors::Status FileActions::Inherit(int /*fd*/) { return {}; }
#endif

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
// Descriptors opened without close-on-exec elsewhere in the program stay ours.
errors::Status FileActions::CloseFrom(int fd) {
  return checked(posix_spawn_file_actions_addclosefrom_np(&actions_, fd), "posix_spawn_file_actions_addclosefrom_np");
}
#else
errors::Status FileActions::CloseFrom(int /*fd*/) { return {}; }
#endif

// Where a child's standard handle comes from: ours, /dev/null, or a pipe's write end.
struct HandleSource {
  enum class Kind { Ours, Null, Pipe } kind = Kind::Ours;
  int pipe = -1;
};

// Standard input is /dev/null but in Interactive mode; the outputs are as the mode says.
std::array<HandleSource, 3> standardSources(OutputMode mode, const OutputPipes& pipes) {
  using Kind = HandleSource::Kind;
  const HandleSource ours{Kind::Ours}, null{Kind::Null}, out{Kind::Pipe, pipes.outWrite.fd};
  const HandleSource in = mode == OutputMode::Interactive ? ours : null;
  switch (mode) {
    case OutputMode::Combined:
      return {in, out, out};
    case OutputMode::Stdout:
      return {in, out, null};
    case OutputMode::Separate:
      return {in, out, HandleSource{Kind::Pipe, pipes.errWrite.fd}};
    case OutputMode::Silent:
      return {in, null, null};
    case OutputMode::Terminal:
    case OutputMode::Interactive:
      break;
  }
  return {in, ours, ours};
}

errors::Status addStandardHandles(FileActions& actions, OutputMode mode, const OutputPipes& pipes) {
  std::array<HandleSource, 3> sources = standardSources(mode, pipes);
  for (int fd = 0; fd < 3; ++fd) {
    const HandleSource& source = sources[static_cast<size_t>(fd)];
    errors::Status st;
    switch (source.kind) {
      case HandleSource::Kind::Ours:
        st = actions.Inherit(fd);
        break;
      case HandleSource::Kind::Null:
        st = actions.Open(fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        break;
      case HandleSource::Kind::Pipe:
        st = actions.Dup(source.pipe, fd);
        break;
    }
    if (!st.ok()) return st;
  }
  return {};
}

errors::Status addFileActions(FileActions& actions, OutputMode mode, const OutputPipes& pipes, const std::string& dir) {
  if (errors::Status st = actions.Init(); !st.ok()) return st;
  if (errors::Status st = addStandardHandles(actions, mode, pipes); !st.ok()) return st;
  if (!dir.empty()) {
    if (errors::Status st = actions.Chdir(dir); !st.ok()) return st;
  }
  return actions.CloseFrom(3);
}

// The attributes a child starts with, destroyed on every way out; as with file actions,
// each one that cannot be set fails the run.
class SpawnAttributes {
 public:
  SpawnAttributes() : initError_(posix_spawnattr_init(&attributes_)) {}
  ~SpawnAttributes() {
    if (initError_ == 0) posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  errors::Status Init() const { return checked(initError_, "posix_spawnattr_init"); }
  posix_spawnattr_t* Get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
  int initError_;
};

// The child starts with the signal handling we started with and an empty mask, whatever
// we set since. A shielded child keeps the stop signals blocked: one that reached it in
// the moment it was still in our process group (a ctrl+z stops the whole group) would
// stop it before it runs its program, and the thread that starts it would wait for it
// in the kernel, so our process could not stop either.
errors::Status setSignals(posix_spawnattr_t* attr, bool shielded) {
  if (int rc = posix_spawnattr_setsigdefault(attr, &kSignalsToDefault); rc != 0) {
    return checked(rc, "posix_spawnattr_setsigdefault");
  }
  sigset_t mask;
  sigemptyset(&mask);
  if (shielded) {
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&mask, sig);
  }
  return checked(posix_spawnattr_setsigmask(attr, &mask), "posix_spawnattr_setsigmask");
}

errors::Status setUpAttributes(SpawnAttributes& attributes, OutputMode mode) {
  if (errors::Status st = attributes.Init(); !st.ok()) return st;
  posix_spawnattr_t* attr = attributes.Get();
  const bool shielded = ShieldChildren() && mode != OutputMode::Interactive;
  if (errors::Status st = setSignals(attr, shielded); !st.ok()) return st;
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#if defined(__APPLE__)
  // Pipes made there are marked close-on-exec only after they exist; a child started
  // meanwhile by another thread would keep one open. The child gets its three standard
  // handles and nothing else.
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
  // After an interrupt, what runs undoes half-done work, and a shielded step must not
  // stop halfway: in a process group of its own, ctrl-c or the terminal's hang-up does
  // not reach the child.
  if (shielded) {
    if (int rc = posix_spawnattr_setpgroup(attr, 0); rc != 0) return checked(rc, "posix_spawnattr_setpgroup");
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  return checked(posix_spawnattr_setflags(attr, flags), "posix_spawnattr_setflags");
}

// Why posix_spawn failed with `rc`. A folder that cannot be entered fails the spawn too;
// the folder is named then.
ProcessResult spawnFailure(int rc, const std::string& path, const std::string& dir) {
  struct stat st {};
  if (!dir.empty() && ::stat(dir.c_str(), &st) != 0) {
    return ProcessResult::NotStarted(errors::Error("chdir " + dir + ": " + sysError(errno)), 1);
  }
  if (!dir.empty() && !S_ISDIR(st.st_mode)) {
    return ProcessResult::NotStarted(errors::Error("chdir " + dir + ": " + sysError(ENOTDIR)), 1);
  }
  // A script whose interpreter is missing, as shells count it; else a file that is
  // there but cannot be run.
  return ProcessResult::NotStarted(errors::Error("fork/exec " + path + ": " + sysError(rc)),
                   rc == ENOENT ? kNotFoundStatus : kNotRunnableStatus);
}

// Reads the child's output to its end, then waits for it to end.
ProcessResult collectAndWait(pid_t pid, OutputPipes& pipes) {
  ProcessResult result;
  if (pipes.outRead.fd >= 0) {
    pipes.CloseChildEnds();
    readAll(pipes.outRead.fd, result.output, pipes.errRead.fd, result.errorOutput);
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

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                         OutputMode mode) {
  std::string path = LookPath(program);
  if (path.empty()) return notFound(program);
  // The child changes folder before it starts the program, so a relative program path
  // must be taken from ours.
  if (path.front() != '/' && !dir.empty()) {
    if (auto cwd = CurrentDir()) path = *cwd + "/" + path;
  }

  OutputPipes pipes;
  if (errors::Status st = pipes.Open(mode); !st.ok()) return ProcessResult::NotStarted(st.error(), 1);
  FileActions actions;
  if (errors::Status st = addFileActions(actions, mode, pipes, dir); !st.ok()) return ProcessResult::NotStarted(st.error(), 1);
  SpawnAttributes attributes;
  if (errors::Status st = setUpAttributes(attributes, mode); !st.ok()) return ProcessResult::NotStarted(st.error(), 1);
  std::vector<char*> argv = argvOf(program, args);

  std::fflush(stdout);
  std::fflush(stderr);
  std::optional<IgnoreInterrupts> ignore;
  if (mode == OutputMode::Interactive) ignore.emplace();

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), actions.Get(), attributes.Get(), argv.data(), environ);
  if (rc != 0) return spawnFailure(rc, path, dir);
  return collectAndWait(pid, pipes);
}

ProcessResult RunShellBuiltin(const std::string& name, const std::vector<std::string>& args, const std::string& dir) {
  // The script is only "$@": sh runs its positional words as one command, each word as
  // it was given, so blanks, ";" or "$" in them stay text. "sh" fills $0.
  std::vector<std::string> shellArgs = {"-c", "\"$@\"", "sh", name};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  return RunProcess("/bin/sh", shellArgs, dir, OutputMode::Interactive);
}

}  // namespace platform
