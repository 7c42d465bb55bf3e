// Interrupts on Windows: ctrl-c, ctrl-break and the console closing, recorded by a
// console control handler while a scope lives.
#include <windows.h>

#include <atomic>

#include "platform/interrupt.h"

namespace platform {
namespace {

// The first console event that came, plus one (0 for none).
std::atomic<DWORD> gEvent{0};
int gDepth = 0;
// Set once the program is about to end, for a handler that holds the closing console.
HANDLE gFinished = nullptr;
// How long a closing console may be held while the step in hand is finished or undone;
// Windows ends the process itself after five seconds.
constexpr DWORD kCloseGraceMs = 4500;

BOOL WINAPI onConsoleEvent(DWORD type) {
  DWORD none = 0;
  gEvent.compare_exchange_strong(none, type + 1);
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
  // The window is closing, or the user logs off: the process ends as soon as this
  // returns, so it waits while the program finishes the step and undoes what it made.
  if (gFinished != nullptr) ::WaitForSingleObject(gFinished, kCloseGraceMs);
  return FALSE;
}

// Ends the line, then lets the next handler (the default one, which ends the process)
// have the event.
BOOL WINAPI endLineOnCtrlC(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "\n", 1, &written, nullptr);
  }
  return FALSE;
}

}  // namespace

LineEndOnInterrupt::LineEndOnInterrupt() {
  // Inside a scope the interrupt is recorded instead, and the step in hand decides.
  if (gDepth > 0) return;
  active_ = ::SetConsoleCtrlHandler(endLineOnCtrlC, TRUE) != 0;
}

LineEndOnInterrupt::~LineEndOnInterrupt() {
  if (active_) ::SetConsoleCtrlHandler(endLineOnCtrlC, FALSE);
}

// The console ends a read under way at ctrl-c on its own.
InterruptibleReads::InterruptibleReads() = default;
InterruptibleReads::~InterruptibleReads() = default;

InterruptScope::InterruptScope() {
  if (gDepth++ > 0) return;
  if (gFinished == nullptr) gFinished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A process started with ctrl-c ignored (start /b, a service) is not called for it, so
  // what was ignored stays ignored.
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptScope::~InterruptScope() {
  if (--gDepth > 0) return;
  // A closing console keeps waiting in the handler: it is only let go at the end.
  if (gEvent.load() == 0) ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

bool Interrupted() { return gEvent.load() != 0; }

void ExitIfInterrupted() {
  if (gEvent.load() == 0) return;
  if (gFinished != nullptr) ::SetEvent(gFinished);
  // The status Windows gives a program that ctrl-c ended.
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace platform
