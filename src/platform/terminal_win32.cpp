// The terminal loop on Windows: console input in virtual-terminal mode (so keys arrive
// as the same bytes a POSIX terminal sends), inline drawing with escape sequences, and
// the console put back on every way out, closing the window included.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/env.h"
#include "platform/terminal.h"
#include "platform/terminal_core.h"
#include "platform/text_win32.h"

namespace platform {
namespace {

// How often a pipe is looked at for input; a pipe cannot be waited on.
constexpr DWORD kPipePollMs = 10;

// Shared with the console control handler, which runs on a thread of its own.
HANDLE gInterruptEvent = nullptr;
std::atomic<DWORD> gInterruptType{0};
HANDLE gInput = nullptr;
HANDLE gOutput = nullptr;
std::atomic<bool> gInputSaved{false};
std::atomic<bool> gOutputSaved{false};
DWORD gSavedInputMode = 0;
DWORD gSavedOutputMode = 0;

void restoreModes() {
  if (gInputSaved.exchange(false)) ::SetConsoleMode(gInput, gSavedInputMode);
  if (gOutputSaved.exchange(false)) ::SetConsoleMode(gOutput, gSavedOutputMode);
}

BOOL WINAPI onConsoleEvent(DWORD type) {
  // The window is closing, or the user logs off: the process may end before the loop
  // sees anything, so the console is put back here.
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) restoreModes();
  gInterruptType = type;
  if (gInterruptEvent != nullptr) ::SetEvent(gInterruptEvent);
  // Ctrl-c and ctrl-break end the loop, which then leaves in order; the others go on to
  // the system's handler, which ends the process.
  return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
}

std::string interruptText(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
      return "interrupted by ctrl+c";
    case CTRL_BREAK_EVENT:
      return "interrupted by ctrl+break";
    default:
      return "interrupted: the console is closing";
  }
}

bool writeAll(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    DWORD n = 0;
    if (!::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr) || n == 0) return false;
    data.remove_prefix(n);
  }
  return true;
}

struct Size {
  int width = 0;
  int height = 0;
};

Size consoleSize() {
  for (int fd : {1, 2}) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    HANDLE h = StdHandle(fd);
    if (h != nullptr && ::GetConsoleScreenBufferInfo(h, &info)) {
      return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
    }
  }
  return {};
}

// Turns console key records into the bytes a terminal would send. In virtual-terminal
// input mode the console does this itself and every key carries its characters; without
// it (older consoles) the keys with no character are named here.
class KeyBytes {
 public:
  std::string FromRecord(const KEY_EVENT_RECORD& key) {
    if (!key.bKeyDown) return "";
    std::string bytes;
    wchar_t c = key.uChar.UnicodeChar;
    if (c != 0) {
      if (c >= 0xD800 && c <= 0xDBFF) {
        high_ = c;
        return "";
      }
      std::wstring text;
      if (c >= 0xDC00 && c <= 0xDFFF && high_ != 0) text += high_;
      high_ = 0;
      text += c;
      bytes = Narrow(text);
      bool alt = (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
      bool ctrl = (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
      // AltGr is reported as ctrl and alt together and types a plain character.
      if (alt && !ctrl && c != 0x1b) bytes = "\x1b" + bytes;
    } else {
      switch (key.wVirtualKeyCode) {
        case VK_UP:
          bytes = "\x1b[A";
          break;
        case VK_DOWN:
          bytes = "\x1b[B";
          break;
        case VK_RIGHT:
          bytes = "\x1b[C";
          break;
        case VK_LEFT:
          bytes = "\x1b[D";
          break;
        case VK_HOME:
          bytes = "\x1b[H";
          break;
        case VK_END:
          bytes = "\x1b[F";
          break;
        case VK_PRIOR:
          bytes = "\x1b[5~";
          break;
        case VK_NEXT:
          bytes = "\x1b[6~";
          break;
        default:
          return "";
      }
    }
    std::string repeated;
    for (WORD i = 0; i < (key.wRepeatCount == 0 ? 1 : key.wRepeatCount); ++i) repeated += bytes;
    return repeated;
  }

 private:
  wchar_t high_ = 0;
};

// Everything the loop changes about the console, undone on every way out.
class ConsoleSession {
 public:
  ConsoleSession() = default;
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  errors::Status Setup(HANDLE in, bool inConsole, HANDLE out, bool outConsole, bool control) {
    gInterruptEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (gInterruptEvent == nullptr) {
      return errors::Error("failed to set up the terminal: " + SystemMessage(::GetLastError()));
    }
    gInterruptType = 0;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    handlerInstalled_ = true;

    if (inConsole) {
      gInput = in;
      if (!::GetConsoleMode(in, &gSavedInputMode)) {
        return errors::Error("failed to set up the terminal: " + SystemMessage(::GetLastError()));
      }
      gInputSaved = true;
      // Keys as they are typed, no echo, ctrl+c as a key the model names: no line,
      // echo or processed input. Resizes arrive as events; quick edit stays as it was.
      DWORD keep = gSavedInputMode & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
      DWORD raw = keep | ENABLE_WINDOW_INPUT;
      if (!::SetConsoleMode(in, raw | ENABLE_VIRTUAL_TERMINAL_INPUT) && !::SetConsoleMode(in, raw)) {
        return errors::Error("failed to set up the terminal: " + SystemMessage(::GetLastError()));
      }
    }
    if (outConsole) {
      gOutput = out;
      DWORD mode = 0;
      if (::GetConsoleMode(out, &mode)) {
        gSavedOutputMode = mode;
        gOutputSaved = true;
        ::SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
      }
    }
    if (control) {
      std::fflush(stdout);
      writeAll(out, TakeOverSequence(inConsole));
      controlOut_ = out;
      pasteOn_ = inConsole;
    }
    return {};
  }

  ~ConsoleSession() {
    if (controlOut_ != nullptr) writeAll(controlOut_, GiveBackSequence(pasteOn_));
    restoreModes();
    if (handlerInstalled_) ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    if (gInterruptEvent != nullptr) ::CloseHandle(gInterruptEvent);
    gInterruptEvent = nullptr;
  }

 private:
  bool handlerInstalled_ = false;
  HANDLE controlOut_ = nullptr;
  bool pasteOn_ = false;
};

bool interrupted() { return ::WaitForSingleObject(gInterruptEvent, 0) == WAIT_OBJECT_0; }

errors::Error interruption() { return errors::Error(interruptText(gInterruptType)); }

errors::Error readFailure(DWORD err) { return errors::Error("failed to read input: " + SystemMessage(err)); }

// Tells the loop the console's size after a resize.
void tellSize(LoopCore& loop) {
  Size size = consoleSize();
  loop.Resize(size.width, size.height);
}

// Reads what waits on the console, one record at a time, so nothing past the chosen key
// is taken: what follows stays for the command run afterwards.
errors::Status readConsoleRecords(LoopCore& loop, HANDLE in, KeyBytes& keyBytes) {
  for (int taken = 0; !loop.Done() && taken < kMaxReadsPerDraw; ++taken) {
    INPUT_RECORD record;
    DWORD n = 0;
    if (!::ReadConsoleInputW(in, &record, 1, &n)) return readFailure(::GetLastError());
    if (n == 0) break;
    if (record.EventType == KEY_EVENT) {
      std::string bytes = keyBytes.FromRecord(record.Event.KeyEvent);
      if (!bytes.empty()) loop.Feed(bytes);
    } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      tellSize(loop);
    }
    DWORD pending = 0;
    if (!::GetNumberOfConsoleInputEvents(in, &pending) || pending == 0) break;
  }
  return {};
}

// The wake-up's event; nullptr when there is none to wait on.
HANDLE wakeEvent(const Wakeup* wakeup) {
  if (wakeup == nullptr || wakeup->Handle() == -1) return nullptr;
  return reinterpret_cast<HANDLE>(wakeup->Handle());
}

// Tells the model another thread has work for it, the notifies taken back first.
void wake(LoopCore& loop, Wakeup& wakeup) {
  wakeup.Clear();
  loop.Wake();
}

// Waits for the console's input, an interrupt or a wake-up, and acts on what came.
errors::Status readConsole(LoopCore& loop, HANDLE in, KeyBytes& keyBytes, DWORD timeout, Wakeup* wakeup) {
  HANDLE waitFor[3] = {in, gInterruptEvent, wakeEvent(wakeup)};
  DWORD ready = ::WaitForMultipleObjects(waitFor[2] != nullptr ? 3 : 2, waitFor, FALSE, timeout);
  if (ready == WAIT_TIMEOUT) {
    loop.Flush();
    return {};
  }
  if (ready == WAIT_OBJECT_0 + 2) {
    wake(loop, *wakeup);
    return {};
  }
  if (ready == WAIT_OBJECT_0 + 1) {
    // The console turns ctrl-c into an event rather than a key: it is the same key a
    // POSIX terminal hands over, and the model leaves on it as it does there.
    if (gInterruptType != CTRL_C_EVENT) return interruption();
    ::ResetEvent(gInterruptEvent);
    loop.Feed("\x03");
    return {};
  }
  if (ready != WAIT_OBJECT_0) return readFailure(::GetLastError());
  return readConsoleRecords(loop, in, keyBytes);
}

// Standard input that is not a console: a pipe (the keys of a test, or a Cygwin or MSYS
// terminal) or a file.
class StreamInput {
 public:
  StreamInput(HANDLE in, Wakeup* wakeup)
      : in_(in), type_(::GetFileType(in)), peekable_(type_ == FILE_TYPE_PIPE), wakeup_(wakeup) {}

  // Waits for bytes where the pipe can be looked at, and reads them. True at end of input.
  // A wake-up ends the wait too; a pipe that cannot be looked at is waited on in its read.
  errors::Result<bool> Read(LoopCore& loop, DWORD timeout) {
    if (peekable_) {
      Peek peek = waitForBytes(timeout);
      if (interrupted()) return interruption();
      if (peek == Peek::Woken) {
        wake(loop, *wakeup_);
        return false;
      }
      if (peek != Peek::Bytes) {
        loop.Flush();
        return peek == Peek::Ended;
      }
    }
    errors::Result<bool> ended = readBytes(loop);
    if (!ended.ok()) return ended;
    if (*ended) loop.Flush();
    if (interrupted()) return interruption();
    return ended;
  }

 private:
  enum class Peek { Bytes, Nothing, Ended, Woken };

  // A pipe cannot be waited on: it is looked at in short steps, so an interrupt and the
  // escape timeout still count. Bytes also when the pipe could not be looked at, which
  // leaves the reading to ReadFile.
  Peek waitForBytes(DWORD timeout) {
    DWORD waited = 0;
    for (;;) {
      DWORD available = 0;
      if (!::PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr)) {
        // Its writer is gone; any other failure leaves the reading to ReadFile.
        if (::GetLastError() == ERROR_BROKEN_PIPE) return Peek::Ended;
        peekable_ = false;
        return Peek::Bytes;
      }
      if (available > 0) return Peek::Bytes;
      if (interrupted() || (timeout != INFINITE && waited >= timeout)) return Peek::Nothing;
      HANDLE waitFor[2] = {gInterruptEvent, wakeEvent(wakeup_)};
      if (::WaitForMultipleObjects(waitFor[1] != nullptr ? 2 : 1, waitFor, FALSE, kPipePollMs) == WAIT_OBJECT_0 + 1) {
        return Peek::Woken;
      }
      waited += kPipePollMs;
    }
  }

  // One byte at a time, so nothing past the chosen key is taken from standard input.
  // True at end of input.
  errors::Result<bool> readBytes(LoopCore& loop) {
    for (int taken = 0; !loop.Done() && taken < kMaxReadsPerDraw; ++taken) {
      char byte;
      DWORD n = 0;
      if (!::ReadFile(in_, &byte, 1, &n, nullptr)) {
        DWORD err = ::GetLastError();
        if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return true;
        return readFailure(err);
      }
      if (n == 0) return true;
      loop.Feed(std::string_view(&byte, 1));
      // A file never keeps us waiting, and a pipe that cannot be looked at leaves no
      // other way: their keys are read on, as from a pipe that holds more, so the list
      // is drawn once for them as on other systems.
      if (type_ == FILE_TYPE_DISK || (type_ == FILE_TYPE_PIPE && !peekable_)) continue;
      if (type_ != FILE_TYPE_PIPE) break;
      DWORD available = 0;
      if (!::PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr) || available == 0) break;
    }
    return false;
  }

  HANDLE in_;
  DWORD type_;
  // A pipe that cannot be looked at (Wine hands a Linux pipe over as one) is read like a
  // file: each byte waited for.
  bool peekable_;
  Wakeup* wakeup_;
};

}  // namespace

bool TerminalLoopDrawsInPlace() {
  HANDLE in = StdHandle(0);
  DWORD mode = 0;
  return DrawsInPlace(in != nullptr && ::GetConsoleMode(in, &mode) != 0, IsTerminal(1));
}

errors::Status RunTerminalLoop(Model& model, Wakeup* wakeup) {
  HANDLE in = StdHandle(0);
  HANDLE out = StdHandle(1);
  // Without standard input there are no keys.
  if (in == nullptr) return errors::Error("standard input is closed");
  DWORD mode = 0;
  const bool inConsole = ::GetConsoleMode(in, &mode) != 0;
  const bool outConsole = out != nullptr && ::GetConsoleMode(out, &mode) != 0;
  // The console shows the output, or a Cygwin or MSYS terminal does (a pipe to it under
  // the shell wrapper, whose keys come from the console, counts too).
  const bool control = DrawsInPlace(inConsole, IsTerminal(1));

  std::fflush(stdout);
  ConsoleSession session;
  if (errors::Status st = session.Setup(in, inConsole, out, outConsole, control); !st.ok()) return st;
  // Windows has no job control: a ctrl+z is the model's key like any other.
  LoopCore loop(
      model, [out](std::string_view bytes) { return out != nullptr && writeAll(out, bytes); },
      [] { return SystemMessage(::GetLastError()); }, control, false);
  if (control) tellSize(loop);
  KeyBytes keyBytes;
  StreamInput stream(in, wakeup);

  bool endOfInput = false;
  while (!loop.Done() && !endOfInput) {
    if (errors::Status st = loop.Draw(); !st.ok()) return st;
    const int waitMs = loop.InputTimeoutMs();
    const DWORD timeout = waitMs < 0 ? INFINITE : static_cast<DWORD>(waitMs);
    if (inConsole) {
      if (errors::Status st = readConsole(loop, in, keyBytes, timeout, wakeup); !st.ok()) return loop.Fail(st.error());
      continue;
    }
    errors::Result<bool> ended = stream.Read(loop, timeout);
    if (!ended.ok()) return loop.Fail(ended.error());
    endOfInput = *ended;
  }
  return loop.Finish();
}

}  // namespace platform
