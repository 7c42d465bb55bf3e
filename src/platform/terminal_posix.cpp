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
#include <cstdlib>
#include <cstring>

#include "platform/keys.h"
#include "platform/renderer.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// How long the bytes of one escape sequence may lie apart before a lone ESC counts as
// the Escape key.
constexpr int kEscapeTimeoutMs = 100;
// Keys handled before the view is drawn again, so a held key never starves drawing.
constexpr int kMaxBytesPerDraw = 4096;

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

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
  std::string name = ::strsignal(sig);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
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

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kInterruptSignals); ++i) {
      ::sigaction(kInterruptSignals[i], &sa, &savedActions_[i]);
    }
    ::sigaction(SIGWINCH, &sa, &savedWinch_);
    // A closed output must show up as a failed write, not end the process in raw mode.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &savedPipe_);
    handlersInstalled_ = true;

    if (inTty) {
      if (::tcgetattr(0, &savedTermios_) != 0) {
        return errors::Error("failed to set up the terminal: " + errnoText(errno));
      }
      struct termios raw = savedTermios_;
      // Bytes as they are typed, no echo, no signals from ctrl+c: the model names them.
      // Output unprocessed when the renderer writes its own "\r\n".
      raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
      if (control) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
      raw.c_cflag |= CS8;
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      if (::tcsetattr(0, TCSADRAIN, &raw) != 0) {
        return errors::Error("failed to set up the terminal: " + errnoText(errno));
      }
      termiosSaved_ = true;
    }
    if (control) {
      // Hidden cursor, no line wrapping (a long row must stay one line, or redrawing
      // would miscount), and bracketed paste when the keys come from the terminal.
      std::string setup = "\x1b[?25l\x1b[?7l";
      if (inTty) setup += "\x1b[?2004h";
      ::fflush(stdout);
      writeAll(1, setup);
      controlOn_ = true;
      pasteOn_ = inTty;
    }
    return {};
  }

  ~TerminalSession() {
    if (controlOn_) writeAll(1, std::string(pasteOn_ ? "\x1b[?2004l" : "") + "\x1b[?7h\x1b[?25h");
    if (termiosSaved_) ::tcsetattr(0, TCSADRAIN, &savedTermios_);
    if (handlersInstalled_) {
      for (size_t i = 0; i < std::size(kInterruptSignals); ++i) {
        ::sigaction(kInterruptSignals[i], &savedActions_[i], nullptr);
      }
      ::sigaction(SIGWINCH, &savedWinch_, nullptr);
      ::sigaction(SIGPIPE, &savedPipe_, nullptr);
    }
    gSignalFd = -1;
    if (signalRead_ >= 0) ::close(signalRead_);
    if (signalWrite_ >= 0) ::close(signalWrite_);
  }

  int SignalFd() const { return signalRead_; }

 private:
  int signalRead_ = -1;
  int signalWrite_ = -1;
  bool handlersInstalled_ = false;
  struct sigaction savedActions_[std::size(kInterruptSignals)]{};
  struct sigaction savedWinch_ {};
  struct sigaction savedPipe_ {};
  bool termiosSaved_ = false;
  struct termios savedTermios_ {};
  bool controlOn_ = false;
  bool pasteOn_ = false;
};

}  // namespace

errors::Status RunProgram(Model& model) {
  const bool inTty = ::isatty(0) == 1;
  const bool outTty = ::isatty(1) == 1;
  // Cursor movement only makes sense when a terminal shows the output: directly, or
  // through a pipe under the shell wrapper, whose keys come from the terminal. A dumb
  // terminal (an editor's shell buffer) shows the sequences as garbage.
  const char* term = std::getenv("TERM");
  const bool control = (inTty || outTty) && !(term != nullptr && std::string_view(term) == "dumb");

  // Without standard input there are no keys, and its number would go to the next file opened.
  if (::fcntl(0, F_GETFD) < 0) return errors::Error("standard input is closed");

  std::fflush(stdout);
  TerminalSession session;
  if (errors::Status st = session.Setup(inTty, control); !st.ok()) return st;

  Renderer renderer([](std::string_view bytes) { return writeAll(1, bytes); }, control);
  int height = control ? terminalHeight() : 0;
  KeyDecoder decoder;
  bool done = model.Init() == Command::Quit;
  bool endOfInput = false;

  auto deliver = [&](const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      if (done) return;
      Event event;
      event.key = key;
      if (model.Update(event) == Command::Quit) done = true;
    }
  };
  auto outputGone = [] { return errors::Error("failed to draw: " + errnoText(errno)); };
  // Clears the list before the caller reports the error.
  auto leave = [&](errors::Error err) -> errors::Status {
    renderer.Draw("");
    renderer.Finish();
    return err;
  };

  while (!done && !endOfInput) {
    if (!renderer.Draw(model.ViewFor(height))) return outputGone();

    pollfd fds[2] = {{0, POLLIN, 0}, {session.SignalFd(), POLLIN, 0}};
    int timeout = decoder.WaitsForTimeout() ? kEscapeTimeoutMs : -1;
    int ready = ::poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return leave(errors::Error("failed to read input: " + errnoText(errno)));
    }
    if (ready == 0) {
      deliver(decoder.Flush(false));
      continue;
    }

    if (fds[1].revents & POLLIN) {
      unsigned char sigs[16];
      ssize_t n = ::read(session.SignalFd(), sigs, sizeof sigs);
      int interrupt = 0;
      for (ssize_t i = 0; i < n; ++i) {
        if (sigs[i] == SIGWINCH) {
          height = terminalHeight();
          Event resize;
          resize.type = Event::Type::Resize;
          resize.height = height;
          struct winsize ws {};
          if (::ioctl(0, TIOCGWINSZ, &ws) == 0 || ::ioctl(1, TIOCGWINSZ, &ws) == 0) resize.width = ws.ws_col;
          if (model.Update(resize) == Command::Quit) done = true;
        } else {
          interrupt = sigs[i];
        }
      }
      if (interrupt != 0) return leave(errors::Error("interrupted by signal: " + signalText(interrupt)));
    }

    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      // One byte at a time, so nothing past the chosen key is taken from standard input:
      // what follows stays for the command run afterwards.
      for (int taken = 0; !done && taken < kMaxBytesPerDraw; ++taken) {
        char byte;
        ssize_t n = ::read(0, &byte, 1);
        if (n == 1) {
          deliver(decoder.Feed(std::string_view(&byte, 1)));
        } else if (n == 0 || (n < 0 && errno == EIO)) {
          endOfInput = true;  // also a terminal that hung up
          break;
        } else if (errno == EINTR) {
          continue;
        } else if (errno == EAGAIN) {
          break;
        } else {
          return leave(errors::Error("failed to read input: " + errnoText(errno)));
        }
        pollfd more{0, POLLIN, 0};
        if (::poll(&more, 1, 0) <= 0 || !(more.revents & POLLIN)) break;
      }
      if (endOfInput) deliver(decoder.Flush(true));
    }
  }

  // End of input without a choice leaves like a quit: the list goes away.
  if (!renderer.Draw(done ? model.ViewFor(height) : "")) return outputGone();
  renderer.Finish();
  return {};
}

}  // namespace platform
