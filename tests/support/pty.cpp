// Pseudo-terminal runs for the tests.
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <chrono>
#include <cstring>

namespace testing_support {

// Runs a child on a pseudo-terminal and gathers what it prints. The constructors all end in start,
// which forks and leaves the master side here. WaitFor and Wait both pull output in through
// readSome, so nothing is collected between calls and a child that prints a lot can block until
// one of them runs. With stdoutToPipe, output_ takes the pipe's bytes and ptyOutput_ the
// terminal's; without it, output_ takes the terminal's.
PtyProcess::PtyProcess(const TestEnv& env, const std::vector<std::string>& argv, const std::string& dir, int rows,
                       int cols)
    : PtyProcess(env, argv, dir, PtyOptions{rows, cols, false}) {}

PtyProcess::PtyProcess(const TestEnv& env, const std::vector<std::string>& argv, const std::string& dir,
                       const PtyOptions& options) {
  // The strings and pointer arrays are built before the fork, so the child only has to change
  // folder and exec.
  std::vector<std::string> envStrings = env.Vars();
  std::string program = env.LookPath(argv[0]);
  std::vector<char*> envp = CStrings(envStrings);
  std::vector<std::string> args = argv;
  std::vector<char*> cargv = CStrings(args);

  start(
      [&] {
        // As in a shell, 127 stands for a program that could not be run; 126 here means the folder
        // could not be entered.
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execve(program.c_str(), cargv.data(), envp.data());
        ::_exit(127);
      },
      options);
}

PtyProcess::PtyProcess(const std::function<int()>& body, const PtyOptions& options) {
  // _exit keeps the forked copy from running the test process's exit handlers and static
  // destructors.
  start([&] { ::_exit(body()); }, options);
}

void PtyProcess::start(const std::function<void()>& inChild, const PtyOptions& options) {
  int fds[2] = {-1, -1};
  if (options.stdoutToPipe && ::pipe(fds) != 0) return;
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  // The child must not write out what this process has buffered.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    // forkpty has already put the terminal on 0, 1 and 2, so only standard output is replaced.
    if (options.stdoutToPipe) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::close(fds[1]);
    }
    inChild();
    ::_exit(127);
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  // With the write end still open here, the pipe would not report its end when the child exits.
  if (options.stdoutToPipe) {
    ::close(fds[1]);
    pipe_ = fds[0];
    ::fcntl(pipe_, F_SETFD, FD_CLOEXEC);
  }
}

struct termios PtyProcess::Termios() const {
  struct termios t {};
  ::tcgetattr(master_, &t);
  return t;
}

struct termios PtyProcess::FreshTermios() {
  int master = -1;
  int slave = -1;
  struct termios t {};
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    ::tcgetattr(slave, &t);
    ::close(slave);
    ::close(master);
  }
  return t;
}

PtyProcess::~PtyProcess() {
  // A child that Wait has not reaped is killed first, so the waitpid cannot hang and no zombie is
  // left.
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (pipe_ >= 0) ::close(pipe_);
}

void PtyProcess::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool PtyProcess::readSome(int timeoutMs) {
  // poll skips negative descriptors, so a side that has ended drops out by being -1.
  pollfd p[2] = {{masterOpen_ ? master_ : -1, POLLIN, 0}, {pipe_, POLLIN, 0}};
  if (::poll(p, 2, timeoutMs) <= 0) return false;
  bool got = false;
  char buf[4096];
  // Any event leads to a read, a hang-up included, since the failing read is what marks the side
  // as ended.
  if (p[0].revents != 0) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      (pipe_ >= 0 ? ptyOutput_ : output_).append(buf, static_cast<size_t>(n));
      got = true;
    } else {
      masterOpen_ = false;  // EIO once the child side is closed
    }
  }
  if (pipe_ >= 0 && p[1].revents != 0) {
    ssize_t n = ::read(pipe_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<size_t>(n));
      got = true;
    } else {
      ::close(pipe_);
      pipe_ = -1;
      pipeClosed_ = true;
    }
  }
  return got;
}

// With a pipe, its end alone decides, even if the terminal is still open.
bool PtyProcess::outputEnded() const { return pipeClosed_ || (pipe_ < 0 && !masterOpen_); }

bool PtyProcess::WaitFor(std::string_view needle, int timeoutMs, size_t from) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The search covers the whole output from `from` on each time, so a needle split over two reads,
  // "he" and then "llo", is still found.
  while (output_.find(needle, from) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || outputEnded()) return false;
    readSome(static_cast<int>(left.count()));
  }
  return true;
}

int PtyProcess::Wait(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    // The child is checked only when a 50 ms read brings nothing, so pending output is taken
    // first.
    if (!readSome(50)) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        // The child may have written more just before it ended; whatever is left is read without
        // waiting.
        while (readSome(0)) {
        }
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
    }
  }
  return -1;
}

int PtyProcess::HangUp(int timeoutMs) {
  if (master_ >= 0) ::close(master_);
  // Reset so that the destructor does not close the same number again, by then perhaps another
  // file's.
  master_ = -1;
  masterOpen_ = false;
  return Wait(timeoutMs);
}

void PtyProcess::Resize(int rows, int cols) {
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

std::string WithoutCarriageReturns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // "a\r\r\n" becomes "a\r\n": only the "\r" right before the "\n" goes, and one at the very end
    // of the text stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace testing_support
