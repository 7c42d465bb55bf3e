// The process's start on Windows: the wide command line, the console's code page and
// escape-sequence processing, and the desktop-start check.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/text_win32.h"

namespace platform {
namespace {

// What SetUpConsole changed, put back at exit so the console that started us is left
// as we found it.
UINT gSavedOutputCP = 0;
UINT gSavedInputCP = 0;
HANDLE gVtHandles[2] = {nullptr, nullptr};
DWORD gSavedModes[2] = {0, 0};

void restoreConsole() {
  for (int i = 0; i < 2; ++i) {
    if (gVtHandles[i] != nullptr) ::SetConsoleMode(gVtHandles[i], gSavedModes[i]);
  }
  if (gSavedOutputCP != 0) ::SetConsoleOutputCP(gSavedOutputCP);
  if (gSavedInputCP != 0) ::SetConsoleCP(gSavedInputCP);
}

}  // namespace

std::vector<std::string> CommandLineArgs(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> args = SplitWindowsCommandLine(Narrow(::GetCommandLineW()));
  if (!args.empty()) args.erase(args.begin());
  return args;
}

void SetUpConsole() {
  // "\n" stays "\n": the texts are the same bytes as on every other system, and
  // consoles and terminals end a line on it alone.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);

  bool changed = false;
  if (::GetConsoleWindow() != nullptr || ::GetConsoleOutputCP() != 0) {
    UINT out = ::GetConsoleOutputCP();
    if (out != 0 && out != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
      gSavedOutputCP = out;
      changed = true;
    }
    UINT in = ::GetConsoleCP();
    if (in != 0 && in != CP_UTF8 && ::SetConsoleCP(CP_UTF8)) {
      gSavedInputCP = in;
      changed = true;
    }
  }
  // Colours and the selector's drawing are escape sequences; the console reads them once
  // asked to (Windows 10 and later).
  for (int i = 0; i < 2; ++i) {
    HANDLE h = StdHandle(i + 1);
    DWORD mode = 0;
    if (h == nullptr || !::GetConsoleMode(h, &mode)) continue;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) continue;
    if (::SetConsoleMode(h, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      gVtHandles[i] = h;
      gSavedModes[i] = mode;
      changed = true;
    }
  }
  if (changed) std::atexit(restoreConsole);
}

bool StartedFromDesktop() {
  // A program started by Explorer (double-click, the Run box, a shortcut) has it as its
  // parent and a console of its own that closes when it ends.
  DWORD self = ::GetCurrentProcessId();
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  bool found = false;
  for (BOOL ok = ::Process32FirstW(snapshot, &entry); ok; ok = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) {
      parent = entry.th32ParentProcessID;
      found = true;
      break;
    }
  }
  bool explorer = false;
  if (found) {
    entry.dwSize = sizeof entry;
    for (BOOL ok = ::Process32FirstW(snapshot, &entry); ok; ok = ::Process32NextW(snapshot, &entry)) {
      if (entry.th32ProcessID == parent) {
        explorer = ::CompareStringOrdinal(entry.szExeFile, -1, L"explorer.exe", -1, TRUE) == CSTR_EQUAL;
        break;
      }
    }
  }
  ::CloseHandle(snapshot);
  return explorer;
}

}  // namespace platform
