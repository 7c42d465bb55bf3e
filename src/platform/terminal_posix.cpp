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

// How long a paste may fall silent before it counts as ended though its end marker never
// came: longer than the gaps within one paste, short enough that keys soon work again.
constexpr int kPasteSilenceMs = 500;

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
      // Hidden cursor, no line wrapping (a long row must stay one line, or redrawing
      // would miscount), and bracketed paste when the keys come from the terminal.
      std::string setup = "\x1b[?25l\x1b[?7l";
      if (inTty_) setup += "\x1b[?2004h";
      ::fflush(stdout);
      writeAll(1, setup);
      controlOn_ = true;
    }
    return {};
  }

  void leave() {
    if (controlOn_) writeAll(1, std::string(inTty_ ? "\x1b[?2004l" : "") + "\x1b[?7h\x1b[?25h");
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

}  // namespace

errors::Status RunTerminalLoop(Model& model) {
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
  bool done = model.Init() == LoopAction::Quit;
  bool endOfInput = false;
  // A ctrl+z read from the terminal, to be acted on before any further key is read.
  bool stopTyped = false;

  auto deliver = [&](const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      if (done || stopTyped) return;
      // Raw mode turns the terminal's suspend key into a byte: it stops us as it would
      // stop any other program, and the model never sees it. Keys that do not come from
      // a terminal are only bytes.
      if (inTty && key == "ctrl+z") {
        stopTyped = true;
        return;
      }
      Event event;
      event.key = key;
      if (model.Update(event) == LoopAction::Quit) done = true;
    }
  };
  auto outputGone = [] { return errors::Error("failed to draw: " + errnoText(errno)); };
  // Clears the list before the caller reports the error.
  auto leave = [&](errors::Error err) -> errors::Status {
    renderer.Draw("");
    renderer.Finish();
    return err;
  };
  // Acts on what the signal handler reported, or on a ctrl+z typed; an error ends the loop.
  auto act = [&](Signals got, bool typed) -> errors::Status {
    if (got.stop) {
      // The list goes while the shell has the terminal, and is drawn anew where the
      // cursor is once continued.
      if (!renderer.Draw("")) return outputGone();
      errors::Status back = session.Suspend(typed);
      renderer.Restart();
      if (!back.ok()) return leave(back.error());
      // The continue that woke us is handled; anything else that came meanwhile counts.
      Signals meanwhile = session.TakeSignals();
      got.resize = got.resize || meanwhile.resize;
      if (meanwhile.interrupt != 0) got.interrupt = meanwhile.interrupt;
      got.resumed = false;
    }
    if (got.resumed) {
      errors::Status back = session.Resume();
      renderer.Restart();
      if (!back.ok()) return leave(back.error());
    }
    if (got.resize) {
      height = terminalHeight();
      Event resize;
      resize.type = Event::Type::Resize;
      resize.height = height;
      struct winsize ws {};
      if (::ioctl(0, TIOCGWINSZ, &ws) == 0 || ::ioctl(1, TIOCGWINSZ, &ws) == 0) resize.width = ws.ws_col;
      if (model.Update(resize) == LoopAction::Quit) done = true;
    }
    if (got.interrupt != 0) return leave(errors::Error("interrupted by signal: " + signalText(got.interrupt)));
    return {};
  };

  while (!done && !endOfInput) {
    if (!renderer.Draw(model.ViewFor(height))) return outputGone();

    pollfd fds[2] = {{0, POLLIN, 0}, {session.SignalFd(), POLLIN, 0}};
    int timeout = !decoder.Pending() ? -1 : decoder.InPaste() ? kPasteSilenceMs : kEscapeTimeoutMs;
    int ready = ::poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return leave(errors::Error("failed to read input: " + errnoText(errno)));
    }
    if (ready == 0) {
      deliver(decoder.Flush());
      continue;
    }

    if (fds[1].revents & POLLIN) {
      if (errors::Status st = act(session.TakeSignals(), false); !st.ok()) return st;
    }

    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      // One byte at a time, so nothing past the chosen key is taken from standard input:
      // what follows stays for the command run afterwards.
      for (int taken = 0; !done && !stopTyped && taken < kMaxBytesPerDraw; ++taken) {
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
      if (endOfInput) deliver(decoder.Flush());
    }
    if (stopTyped) {
      stopTyped = false;
      Signals typed;
      typed.stop = true;
      if (errors::Status st = act(typed, true); !st.ok()) return st;
    }
  }

  // End of input without a choice leaves like a quit: the list goes away.
  if (!renderer.Draw(done ? model.ViewFor(height) : "")) return outputGone();
  renderer.Finish();
  return {};
}

}  // namespace platform
