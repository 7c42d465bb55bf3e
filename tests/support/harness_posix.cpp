// Test support on POSIX: temporary folders, the environment's defaults and program runs
// through posix_spawn.
#include "support/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

namespace fs = std::filesystem;

// Fills in TempDir, TestEnv and the file helpers with POSIX calls. The TestEnv constructor writes
// a .gitconfig into a home folder inside its own temporary folder and sets the variables that
// later runs get. Run resolves the program on that environment's PATH, spawns it with three pipes,
// and then feeds input and collects both outputs in a single poll loop before it reaps the child.
// PATH has to stay in the map, since LookPath reads it with at(), which throws when the key is
// gone.
std::string TandrelBin() { return TANDREL_BIN; }

// If the link cannot be read, self is empty, rfind gives npos, and npos + 1 wraps to 0: the result
// is then the bare name.
std::string BesideTestProgram(const std::string& name) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string self = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  return self.substr(0, self.rfind('/') + 1) + name;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tandrel-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-ended copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  char real[PATH_MAX];
  // Links are resolved so that paths compare equal to those a program gets from the system; the
  // unresolved path is the fallback.
  path_ = ::realpath(buf.data(), real) != nullptr ? real : buf.data();
}

void WriteFile(const std::string& path, const std::string& content, int mode) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

TestEnv::TestEnv() {
  home_ = tmp_.path() + "/home";
  fs::create_directories(home_);
  WriteFile(home_ + "/.gitconfig",
            "[user]\n\tname = Test User\n\temail = test@example.com\n[init]\n\tdefaultBranch = main\n"
            "[advice]\n\tdetachedHead = false\n");
  const char* path = std::getenv("PATH");
  vars_["PATH"] = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  vars_["HOME"] = home_;
  vars_["GIT_CONFIG_NOSYSTEM"] = "1";
  vars_["LANG"] = "C.UTF-8";
  vars_["LC_ALL"] = "C.UTF-8";
  vars_["TMPDIR"] = tmp_.path();
  vars_["TERM"] = "xterm-256color";
  // Keep sanitizer settings of the test run for the program under test.
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(keep)) vars_[keep] = v;
  }
}

void TestEnv::PrependPath(const std::string& dir) { vars_["PATH"] = dir + ":" + vars_["PATH"]; }

namespace {

// An empty entry means the current folder: with PATH "/a::/b", git is tried as /a/git, ./git and
// /b/git.
std::string lookPath(const std::string& program, const std::string& pathVar) {
  if (program.find('/') != std::string::npos) return program;
  std::stringstream ss(pathVar);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return program;
}

}  // namespace

std::string TestEnv::LookPath(const std::string& program) const { return lookPath(program, vars_.at("PATH")); }

bool TestEnv::OnPath(const std::string& program) const {
  std::string found = LookPath(program);
  // A failed search gives back the bare name, which has no slash. A name given with a slash skips
  // the search, so it still needs the access check.
  return found.find('/') != std::string::npos && ::access(found.c_str(), X_OK) == 0;
}

namespace {

// A program may end without reading all of its input: the write then fails with EPIPE
// instead of the SIGPIPE it raises ending the test program itself.
ssize_t writeUnlessClosed(int fd, const char* data, size_t size) {
  // The mask belongs to the calling thread, so other threads keep their handling of SIGPIPE.
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  ssize_t n = ::write(fd, data, size);
  // If the caller had SIGPIPE blocked already, a pending one may be the caller's and is left
  // alone.
  if (n < 0 && errno == EPIPE && !sigismember(&old, SIGPIPE)) {
    // Take the signal the failed write left pending before it is unblocked.
    const timespec now{0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return n;
}

}  // namespace

RunResult TestEnv::Run(const std::vector<std::string>& argv, const std::string& dir, const std::string& input) const {
  RunResult result;
  int inPipe[2], outPipe[2], errPipe[2];
  // Close-on-exec keeps the original pipe ends out of the child; the dup2 copies on 0, 1 and 2
  // stay open. A child holding the write end of its own input would wait for an end that does not
  // come.
  if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  // The folder change happens before the exec, so a relative program path is resolved from dir.
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());

  std::vector<std::string> envStrings = Vars();
  std::vector<char*> envp = CStrings(envStrings);
  // CStrings needs strings it can point into as writable, and argv is const.
  std::vector<std::string> args = argv;
  std::vector<char*> cargv = CStrings(args);

  std::string program = LookPath(argv[0]);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &fa, nullptr, cargv.data(), envp.data());
  // The child's ends are closed here as well: while this process held a write end, reading the
  // outputs would not reach their end.
  posix_spawn_file_actions_destroy(&fa);
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(inPipe[1]);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
    return result;
  }

  size_t written = 0;
  int inFd = inPipe[1];
  // Without input the pipe is closed at once, so the child reads end of file. Otherwise writes
  // must not block: a child stuck on a full output pipe would stop reading, and both sides would
  // wait for each other.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  } else {
    ::fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  int outFd = outPipe[0], errFd = errPipe[0];
  // Only the outputs keep the loop going; input still unwritten when both have ended is dropped.
  while (outFd >= 0 || errFd >= 0) {
    std::vector<pollfd> fds;
    if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
    if (outFd >= 0) fds.push_back({outFd, POLLIN, 0});
    if (errFd >= 0) fds.push_back({errFd, POLLIN, 0});
    // A minute without any event ends the reading, and the output collected so far is kept.
    if (::poll(fds.data(), fds.size(), 60000) <= 0) break;
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == inFd) {
        ssize_t n = writeUnlessClosed(inFd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        // Closing the pipe is what tells the child its input is complete; a failed write, such as
        // one to a closed pipe, ends it too.
        if (n < 0 || written == input.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buf[8192];
      ssize_t n = ::read(p.fd, buf, sizeof buf);
      // End of file or an error sets the descriptor to -1, which leaves it out of the next poll.
      if (n > 0) {
        (p.fd == outFd ? result.out : result.err).append(buf, static_cast<size_t>(n));
      } else {
        ::close(p.fd);
        (p.fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  if (outFd >= 0) ::close(outFd);
  if (errFd >= 0) ::close(errFd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by SIGKILL (9) gives 137, as a shell reports it.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace testing_support
