// Environment, folders and terminals on Windows: wide calls, UTF-8 results.
#include <windows.h>

#include <vector>

#include "platform/env.h"
#include "platform/text_win32.h"

namespace platform {
namespace {

// Cygwin and MSYS terminals (mintty, Git Bash) hand native programs named pipes called
// \cygwin-<key>-pty<n>-from-master or \msys-<key>-pty<n>-to-master.
bool isCygwinPty(HANDLE h) {
  if (::GetFileType(h) != FILE_TYPE_PIPE) return false;
  constexpr size_t kMaxName = 1024;
  // The struct ends in a one-character array and the name runs on past it, so the buffer adds room
  // for 1024 wide characters. A name that does not fit makes the query fail, and the handle then
  // counts as no terminal.
  std::vector<unsigned char> buf(sizeof(FILE_NAME_INFO) + kMaxName * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buf.data());
  if (!::GetFileInformationByHandleEx(h, FileNameInfo, info, static_cast<DWORD>(buf.size()))) return false;
  // FileNameLength counts bytes and the name need not end in a null, so the view takes its length
  // from the division: 40 bytes are 20 characters.
  std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
  bool prefix = name.starts_with(L"\\cygwin-") || name.starts_with(L"\\msys-");
  bool pty = name.find(L"-pty") != std::wstring_view::npos;
  bool master = name.find(L"-from-master") != std::wstring_view::npos || name.find(L"-to-master") != std::wstring_view::npos;
  return prefix && pty && master;
}

}  // namespace

std::string Getenv(const char* name) {
  std::wstring wname = Widen(name);
  // The size query counts the closing null, while the second call's result leaves it out: for
  // "abc" n is 4, then 3, and the resize drops the spare character.
  DWORD n = ::GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  n = ::GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(n);
  return Narrow(value);
}

bool HasEnv(const char* name) {
  std::wstring wname = Widen(name);
  // A variable set to empty text still gives 1 here, for its null. The last error is looked at
  // only after a 0.
  if (::GetEnvironmentVariableW(wname.c_str(), nullptr, 0) > 0) return true;
  return ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

void Unsetenv(const char* name) { ::SetEnvironmentVariableW(Widen(name).c_str(), nullptr); }

void SetEnv(const std::string& name, const std::optional<std::string>& value) {
  std::wstring wname = Widen(name);
  if (value) {
    ::SetEnvironmentVariableW(wname.c_str(), Widen(*value).c_str());
  } else {
    ::SetEnvironmentVariableW(wname.c_str(), nullptr);
  }
}

errors::Result<std::string> HomeDir() {
  std::string home = Getenv("USERPROFILE");
  if (home.empty()) return errors::Error("%userprofile% is not defined");
  return home;
}

void MakeHomeAbsolute() {
  std::string home = Getenv("USERPROFILE");
  if (home.empty() || IsAbsPath(home)) return;
  errors::Result<std::string> cwd = CurrentDir();
  // Without a working folder there is nothing to make it absolute against; leave it.
  if (!cwd.ok()) return;
  SetEnv("USERPROFILE", JoinPath({*cwd, home}));
}

errors::Result<std::string> CurrentDir() {
  // As in Getenv, the first count includes the null and the second does not.
  DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring buf(n, L'\0');
  n = ::GetCurrentDirectoryW(n, buf.data());
  if (n == 0) return errors::Error("getwd: " + SystemMessage(::GetLastError()));
  buf.resize(n);
  return Narrow(buf);
}

bool IsTerminal(int fd) {
  HANDLE h = StdHandle(fd);
  if (h == nullptr) return false;
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console, so its success is the answer and the mode goes
  // unused; the pipe's name is checked only when it fails.
  return ::GetConsoleMode(h, &mode) || isCygwinPty(h);
}

// This reads the console's present mode, so the answer can change once SetUpConsole has switched
// the flag on. A Cygwin or MSYS pipe gives false, as it has no console mode.
bool IsVirtualTerminalConsole(int fd) {
  HANDLE h = StdHandle(fd);
  DWORD mode = 0;
  return h != nullptr && ::GetConsoleMode(h, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool PathExists(const std::string& path) {
  return ::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace platform
