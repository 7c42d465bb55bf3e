// The terminal loop on POSIX: raw mode, key reading, inline drawing, signals.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/terminal.h"
#include "platform/terminal_core.h"
#include "text/text.h"

namespace platform {
namespace {

// Interrupts (SIGINT, SIGTERM, SIGHUP, SIGQUIT), a resize, a stop and a continue.
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT};

// The write end of the self-pipe the signal handler reports into.
volatile sig_atomic_t gSignalFd = -1;

extern "C" void onSignal(int sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  if (gSignalFd >= 0) (void)!::write(gSignalFd, &b, 1);
  errno = saved;
}

std::string errnoText(int err) { return std::strerror(err); }

std::string signalText(int sig) {
  return text::AsciiLower(::strsignal(sig));
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else {
      return false;
    }
  }
  return true;
}

// Rows of the terminal: the one on standard input first, since under the shell wrapper
// standard output is a pipe. 0 when no terminal tells.
int terminalHeight() {
  for (int fd : {0, 1, 2}) {
    struct winsize ws {};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  }
  return 0;
}

// What the signal handler reported since the last look.
struct Signals {
  int interrupt = 0;  // the last of SIGINT, SIGTERM, SIGHUP, SIGQUIT; 0 for none
  bool resize = false;
  bool stop = false;     // SIGTSTP: asked to stop, as ctrl+z does in a shell
  bool resumed = false;  // SIGCONT: continued after a stop
};

// Everything the loop changes about the process and the terminal, undone on every way out.
class TerminalSession {
 public:
  TerminalSession() = default;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  errors::Status Setup(bool inTty, bool control) {
    int fds[2];
    if (::pipe(fds) != 0) return errors::Error("failed to set up the terminal: " + errnoText(errno));
    for (int fd : fds) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    signalRead_ = fds[0];
    signalWrite_ = fds[1];
    gSignalFd = signalWrite_;

    ours_.sa_handler = onSignal;
    sigemptyset(&ours_.sa_mask);
    ours_.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
      ::sigaction(kHandledSignals[i], &ours_, &savedActions_[i]);
    }
    // A closed output must show up as a failed write, not end the process in raw mode.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &savedPipe_);
    handlersInstalled_ = true;

    inTty_ = inTty;
    control_ = control;
    if (inTty && ::tcgetattr(0, &savedTermios_) != 0) {
      return errors::Error("failed to set up the terminal: " + errnoText(errno));
    }
    return enter();
  }

  ~TerminalSession() {
    leave();
    if (handlersInstalled_) {
      for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
        ::sigaction(kHandledSignals[i], &savedActions_[i], nullptr);
      }
      ::sigaction(SIGPIPE, &savedPipe_, nullptr);
    }
    gSignalFd = -1;
    if (signalRead_ >= 0) ::close(signalRead_);
    if (signalWrite_ >= 0) ::close(signalWrite_);
  }

  int SignalFd() const { return signalRead_; }

  // Reads what the handler reported, all of it.
  Signals TakeSignals() {
    Signals got;
    unsigned char sigs[16];
    ssize_t n;
    while ((n = ::read(signalRead_, sigs, sizeof sigs)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        switch (sigs[i]) {
          case SIGWINCH:
            got.resize = true;
            break;
          case SIGTSTP:
            got.stop = true;
            break;
          case SIGCONT:
            got.resumed = true;
            break;
          default:
            got.interrupt = sigs[i];
        }
      }
    }
    return got;
  }

  // Stops the process as SIGTSTP asks, with the terminal given back to the shell while
  // stopped, and takes it again once continued. A ctrl+z typed in raw mode stops the
  // whole process group, as the terminal itself does (a pipeline is one job); a SIGTSTP
  // that came already reached the others.
  errors::Status Suspend(bool typed) {
    leave();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
    if (typed) {
      ::kill(0, SIGTSTP);
    } else {
      ::raise(SIGTSTP);
    }
    // Here only once continued (or at once when no shell waits to continue us).
    ::sigaction(SIGTSTP, &ours_, nullptr);
    // The settings may have been changed meanwhile ("stty"); those are the ones to restore.
    if (inTty_ && ::tcgetattr(0, &savedTermios_) != 0) {
      return errors::Error("failed to set up the terminal: " + errnoText(errno));
    }
    return enter();
  }

  // Takes the terminal again after a stop that could not be caught (SIGSTOP): the shell
  // may have put its own settings back meanwhile.
  errors::Status Resume() { return enter(); }

 private:
  // Raw input, hidden cursor, no line wrapping, pastes marked.
  errors::Status enter() {
    if (inTty_) {
      struct termios raw = savedTermios_;
      // Bytes as they are typed, no echo, no signals from ctrl+c: the model names them.
      // Output unprocessed when the renderer writes its own "\r\n".
      raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
      if (control_) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
      raw.c_cflag |= CS8;
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      if (::tcsetattr(0, TCSADRAIN, &raw) != 0) {
        return errors::Error("failed to set up the terminal: " + errnoText(errno));
      }
      rawOn_ = true;
    }
    if (control_) {
      ::fflush(stdout);
      writeAll(1, TakeOverSequence(inTty_));
      controlOn_ = true;
    }
    return {};
  }

  void leave() {
    if (controlOn_) writeAll(1, GiveBackSequence(inTty_));
    controlOn_ = false;
    if (rawOn_) ::tcsetattr(0, TCSADRAIN, &savedTermios_);
    rawOn_ = false;
  }

  int signalRead_ = -1;
  int signalWrite_ = -1;
  bool handlersInstalled_ = false;
  struct sigaction ours_ {};
  struct sigaction savedActions_[std::size(kHandledSignals)]{};
  struct sigaction savedPipe_ {};
  bool inTty_ = false;
  bool control_ = false;
  struct termios savedTermios_ {};
  bool rawOn_ = false;
  bool controlOn_ = false;
};

// Tells the loop the terminal's size after a resize.
void tellSize(LoopCore& loop) {
  struct winsize ws {};
  int width = ::ioctl(0, TIOCGWINSZ, &ws) == 0 || ::ioctl(1, TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
  loop.Resize(width, terminalHeight());
}

// Stops the process, the list cleared while the shell has the terminal and drawn anew
// where the cursor is once continued. Signals that came meanwhile are added to `got`.
errors::Status stop(LoopCore& loop, TerminalSession& session, Signals& got, bool typed) {
  if (errors::Status st = loop.ClearForStop(); !st.ok()) return st;
  errors::Status back = session.Suspend(typed);
  loop.Restart();
  if (!back.ok()) return loop.Fail(back.error());
  // The continue that woke us is handled; anything else that came meanwhile counts.
  Signals meanwhile = session.TakeSignals();
  got.resize = got.resize || meanwhile.resize;
  if (meanwhile.interrupt != 0) got.interrupt = meanwhile.interrupt;
  got.resumed = false;
  return {};
}

// Acts on what the signal handler reported, or on a ctrl+z typed; an error ends the loop.
errors::Status act(LoopCore& loop, TerminalSession& session, Signals got, bool typed) {
  if (got.stop) {
    if (errors::Status st = stop(loop, session, got, typed); !st.ok()) return st;
  }
  if (got.resumed) {
    errors::Status back = session.Resume();
    loop.Restart();
    if (!back.ok()) return loop.Fail(back.error());
  }
  if (got.resize) tellSize(loop);
  if (got.interrupt != 0) return loop.Fail(errors::Error("interrupted by signal: " + signalText(got.interrupt)));
  return {};
}

// Reads the keys waiting on standard input. One byte at a time, so nothing past the
// chosen key is taken from standard input: what follows stays for the command run
// afterwards. True at end of input, a terminal that hung up included.
errors::Result<bool> readKeys(LoopCore& loop) {
  for (int taken = 0; !loop.Done() && !loop.StopTyped() && taken < kMaxReadsPerDraw; ++taken) {
    char byte;
    ssize_t n = ::read(0, &byte, 1);
    if (n == 1) {
      loop.Feed(std::string_view(&byte, 1));
    } else if (n == 0 || (n < 0 && errno == EIO)) {
      return true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN) {
      break;
    } else {
      return errors::Error("failed to read input: " + errnoText(errno));
    }
    pollfd more{0, POLLIN, 0};
    if (::poll(&more, 1, 0) <= 0 || !(more.revents & POLLIN)) break;
  }
  return false;
}

}  // namespace

bool TerminalLoopDrawsInPlace() { return DrawsInPlace(::isatty(0) == 1, ::isatty(1) == 1); }

errors::Status RunTerminalLoop(Model& model, Wakeup* wakeup) {
  const bool inTty = ::isatty(0) == 1;
  const bool control = DrawsInPlace(inTty, ::isatty(1) == 1);
  // Without standard input there are no keys, and its number would go to the next file opened.
  if (::fcntl(0, F_GETFD) < 0) return errors::Error("standard input is closed");

  std::fflush(stdout);
  TerminalSession session;
  if (errors::Status st = session.Setup(inTty, control); !st.ok()) return st;
  // Keys that do not come from a terminal are only bytes: a ctrl+z among them is the model's.
  LoopCore loop(
      model, [](std::string_view bytes) { return writeAll(1, bytes); }, [] { return errnoText(errno); }, control,
      inTty);
  if (control) tellSize(loop);
  const int wakeFd = wakeup != nullptr ? static_cast<int>(wakeup->Handle()) : -1;

  bool endOfInput = false;
  while (!loop.Done() && !endOfInput) {
    if (errors::Status st = loop.Draw(); !st.ok()) return st;
    // A wake-up that cannot be waited on is left out: poll skips a negative descriptor.
    pollfd fds[3] = {{0, POLLIN, 0}, {session.SignalFd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = ::poll(fds, 3, loop.InputTimeoutMs());
    if (ready < 0) {
      if (errno == EINTR) continue;
      return loop.Fail(errors::Error("failed to read input: " + errnoText(errno)));
    }
    if (ready == 0) {
      loop.Flush();
      continue;
    }
    if (fds[1].revents & POLLIN) {
      if (errors::Status st = act(loop, session, session.TakeSignals(), false); !st.ok()) return st;
    }
    if (fds[2].revents & POLLIN) {
      wakeup->Clear();
      loop.Wake();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      errors::Result<bool> ended = readKeys(loop);
      if (!ended.ok()) return loop.Fail(ended.error());
      endOfInput = *ended;
      if (endOfInput) loop.Flush();
    }
    if (loop.StopTyped()) {
      loop.ClearStop();
      Signals typed;
      typed.stop = true;
      if (errors::Status st = act(loop, session, typed, true); !st.ok()) return st;
    }
  }
  return loop.Finish();
}

}  // namespace platform
