// What the Windows file code shares: a handle closed on scope exit, the error of a failed
// call on a path, and reading an open file to its end within a size limit.
#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include <string>
#include <string_view>

#include "errors/errors.h"
#include "platform/file_errors.h"
#include "platform/text_win32.h"

namespace platform {

// "<op> <path>: <the system's message for err>".
inline errors::Error PathError(std::string_view op, const std::string& path, DWORD err) {
  return errors::Error(std::string(op) + " " + path + ": " + SystemMessage(err));
}

// Closes a handle on scope exit.
struct FileHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

// The rest of the open file `f`, refused once it grows past `maxBytes` while it is read.
inline errors::Result<std::string> ReadToEnd(HANDLE f, const std::string& path, size_t maxBytes) {
  std::string data;
  char buf[16384];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(f, buf, sizeof buf, &n, nullptr)) return PathError("read", path, ::GetLastError());
    if (n == 0) break;
    data.append(buf, n);
    if (data.size() > maxBytes) return FileTooLarge(path, maxBytes);
  }
  return data;
}

}  // namespace platform
