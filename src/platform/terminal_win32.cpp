// The terminal loop on Windows: console input in virtual-terminal mode (so keys arrive
// as the same bytes a POSIX terminal sends), inline drawing with escape sequences, and
// the console put back on every way out, closing the window included.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/env.h"
#include "platform/keys.h"
#include "platform/renderer.h"
#include "platform/terminal.h"
#include "platform/text_win32.h"

namespace platform {
namespace {

// How long the bytes of one escape sequence may lie apart before a lone ESC counts as
// the Escape key.
constexpr DWORD kEscapeTimeoutMs = 100;
// How long a paste may fall silent before it counts as ended without its end marker.
constexpr DWORD kPasteSilenceMs = 500;
// How often a pipe is looked at for input; a pipe cannot be waited on.
constexpr DWORD kPipePollMs = 10;
// Keys handled before the view is drawn again, so a held key never starves drawing.
constexpr int kMaxKeysPerDraw = 4096;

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
      // Hidden cursor and no line wrapping (a long row must stay one line, or redrawing
      // would miscount); bracketed paste when the keys come from the console.
      std::string setup = "\x1b[?25l\x1b[?7l";
      if (inConsole) setup += "\x1b[?2004h";
      std::fflush(stdout);
      writeAll(out, setup);
      controlOut_ = out;
      pasteOn_ = inConsole;
    }
    return {};
  }

  ~ConsoleSession() {
    if (controlOut_ != nullptr) writeAll(controlOut_, std::string(pasteOn_ ? "\x1b[?2004l" : "") + "\x1b[?7h\x1b[?25h");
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

}  // namespace

errors::Status RunTerminalLoop(Model& model) {
  HANDLE in = StdHandle(0);
  HANDLE out = StdHandle(1);
  // Without standard input there are no keys.
  if (in == nullptr) return errors::Error("standard input is closed");
  DWORD mode = 0;
  const bool inConsole = ::GetConsoleMode(in, &mode) != 0;
  const bool outConsole = out != nullptr && ::GetConsoleMode(out, &mode) != 0;
  const DWORD inType = ::GetFileType(in);
  // Cursor movement only makes sense when a terminal shows the output: the console, a
  // Cygwin or MSYS terminal, or a pipe to one under the shell wrapper whose keys come
  // from the console. A dumb terminal shows the sequences as garbage.
  const bool control = (inConsole || IsTerminal(1)) && Getenv("TERM") != "dumb";

  std::fflush(stdout);
  ConsoleSession session;
  if (errors::Status st = session.Setup(in, inConsole, out, outConsole, control); !st.ok()) return st;

  Renderer renderer([out](std::string_view bytes) { return out != nullptr && writeAll(out, bytes); }, control);
  Size size = control ? consoleSize() : Size{};
  KeyDecoder decoder;
  KeyBytes keyBytes;
  bool done = model.Init() == LoopAction::Quit;
  bool endOfInput = false;
  // A pipe that cannot be looked at (Wine hands a Linux pipe over as one) is read like a
  // file: each byte waited for.
  bool peekable = inType == FILE_TYPE_PIPE;

  auto deliver = [&](const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      if (done) return;
      Event event;
      event.key = key;
      if (model.Update(event) == LoopAction::Quit) done = true;
    }
  };
  auto outputGone = [] { return errors::Error("failed to draw: " + SystemMessage(::GetLastError())); };
  // Clears the list before the caller reports the error.
  auto leave = [&](errors::Error err) -> errors::Status {
    renderer.Draw("");
    renderer.Finish();
    return err;
  };
  auto resize = [&]() {
    size = consoleSize();
    Event event;
    event.type = Event::Type::Resize;
    event.width = size.width;
    event.height = size.height;
    if (model.Update(event) == LoopAction::Quit) done = true;
  };

  while (!done && !endOfInput) {
    if (!renderer.Draw(model.ViewFor(size.height))) return outputGone();
    const DWORD timeout = !decoder.Pending() ? INFINITE : decoder.InPaste() ? kPasteSilenceMs : kEscapeTimeoutMs;

    if (inConsole) {
      HANDLE waitFor[2] = {in, gInterruptEvent};
      DWORD ready = ::WaitForMultipleObjects(2, waitFor, FALSE, timeout);
      if (ready == WAIT_TIMEOUT) {
        deliver(decoder.Flush());
        continue;
      }
      if (ready == WAIT_OBJECT_0 + 1) {
        // The console turns ctrl-c into an event rather than a key: it is the same key a
        // POSIX terminal hands over, and the model leaves on it as it does there.
        if (gInterruptType == CTRL_C_EVENT) {
          ::ResetEvent(gInterruptEvent);
          deliver(decoder.Feed("\x03"));
          continue;
        }
        return leave(errors::Error(interruptText(gInterruptType)));
      }
      if (ready != WAIT_OBJECT_0) return leave(errors::Error("failed to read input: " + SystemMessage(::GetLastError())));
      // One record at a time, so nothing past the chosen key is taken: what follows stays
      // for the command run afterwards.
      for (int taken = 0; !done && taken < kMaxKeysPerDraw; ++taken) {
        INPUT_RECORD record;
        DWORD n = 0;
        if (!::ReadConsoleInputW(in, &record, 1, &n)) {
          return leave(errors::Error("failed to read input: " + SystemMessage(::GetLastError())));
        }
        if (n == 0) break;
        if (record.EventType == KEY_EVENT) {
          std::string bytes = keyBytes.FromRecord(record.Event.KeyEvent);
          if (!bytes.empty()) deliver(decoder.Feed(bytes));
        } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
          resize();
        }
        DWORD pending = 0;
        if (!::GetNumberOfConsoleInputEvents(in, &pending) || pending == 0) break;
      }
      continue;
    }

    // A pipe (the keys of a test, or a Cygwin or MSYS terminal) cannot be waited on:
    // look at it in short steps, so an interrupt and the escape timeout still count.
    if (peekable) {
      DWORD waited = 0;
      DWORD available = 0;
      bool broken = false;
      for (;;) {
        if (!::PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) {
          // Its writer is gone; any other failure leaves the reading to ReadFile.
          if (::GetLastError() == ERROR_BROKEN_PIPE) {
            broken = true;
          } else {
            peekable = false;
          }
          break;
        }
        if (available > 0 || interrupted()) break;
        if (timeout != INFINITE && waited >= timeout) break;
        ::WaitForSingleObject(gInterruptEvent, kPipePollMs);
        waited += kPipePollMs;
      }
      if (interrupted()) return leave(errors::Error(interruptText(gInterruptType)));
      if (broken) {
        endOfInput = true;
        deliver(decoder.Flush());
        break;
      }
      if (peekable && available == 0) {
        deliver(decoder.Flush());
        continue;
      }
    }

    // One byte at a time, so nothing past the chosen key is taken from standard input.
    for (int taken = 0; !done && taken < kMaxKeysPerDraw; ++taken) {
      char byte;
      DWORD n = 0;
      if (!::ReadFile(in, &byte, 1, &n, nullptr)) {
        DWORD err = ::GetLastError();
        if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) {
          endOfInput = true;
          break;
        }
        return leave(errors::Error("failed to read input: " + SystemMessage(err)));
      }
      if (n == 0) {
        endOfInput = true;
        break;
      }
      deliver(decoder.Feed(std::string_view(&byte, 1)));
      // A file never keeps us waiting, and a pipe that cannot be looked at leaves no
      // other way: their keys are read on, as from a pipe that holds more, so the list
      // is drawn once for them as on other systems.
      if (inType == FILE_TYPE_DISK || (inType == FILE_TYPE_PIPE && !peekable)) continue;
      if (inType != FILE_TYPE_PIPE) break;
      DWORD available = 0;
      if (!::PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) || available == 0) break;
    }
    if (endOfInput) deliver(decoder.Flush());
    if (interrupted()) return leave(errors::Error(interruptText(gInterruptType)));
  }

  // End of input without a choice leaves like a quit: the list goes away.
  if (!renderer.Draw(done ? model.ViewFor(size.height) : "")) return outputGone();
  renderer.Finish();
  return {};
}

}  // namespace platform
