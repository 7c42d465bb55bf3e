// Whole-file reads and writes and folder creation on Windows. Permission bits have no
// meaning there: new files and folders get the folder's inherited access rules.
#include <windows.h>

#include "platform/env.h"
#include "platform/file_errors.h"
#include "platform/files.h"
#include "platform/text_win32.h"

namespace platform {
namespace {

errors::Error osError(std::string_view op, const std::string& path, DWORD err) {
  return errors::Error(std::string(op) + " " + path + ": " + SystemMessage(err));
}

// Closes a handle on scope exit.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

}  // namespace

bool IsNotExist(const std::string& path) {
  if (::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD err = ::GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

EntryType EntryAt(const std::string& path) {
  DWORD attrs = ::GetFileAttributesW(Widen(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    // Something that cannot be looked at may still be there.
    DWORD err = ::GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? EntryType::None : EntryType::Other;
  }
  // A link or junction to a folder is not followed: it is not a folder itself.
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return EntryType::Other;
  return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? EntryType::Folder : EntryType::Other;
}

errors::Status MakeDirs(const std::string& path, unsigned /*mode*/) {
  std::wstring wpath = Widen(path);
  DWORD attrs = ::GetFileAttributesW(wpath.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return {};
    return osError("mkdir", path, ERROR_DIRECTORY);
  }
  std::string parent = DirName(path);
  if (parent != path && parent != "." && !parent.empty()) {
    if (errors::Status s = MakeDirs(parent, 0); !s) return s;
  }
  if (!::CreateDirectoryW(wpath.c_str(), nullptr)) {
    DWORD err = ::GetLastError();
    // Someone else may have made it in the meantime; that is as good.
    attrs = ::GetFileAttributesW(wpath.c_str());
    if (err == ERROR_ALREADY_EXISTS && attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
      return {};
    }
    return osError("mkdir", path, err);
  }
  return {};
}

errors::Result<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
  std::wstring wpath = Widen(path);
  // Told from the attributes first, so a device (CON, NUL, a named pipe) is never opened.
  DWORD attrs = ::GetFileAttributesW(wpath.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    return osError("read", path, ERROR_DIRECTORY);
  }
  Handle f;
  f.h = ::CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) return osError("open", path, ::GetLastError());
  if (::GetFileType(f.h) != FILE_TYPE_DISK) return NotARegularFile(path);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(f.h, &size)) return osError("read", path, ::GetLastError());
  if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) return FileTooLarge(path, maxBytes);
  std::string data;
  char buf[16384];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(f.h, buf, sizeof buf, &n, nullptr)) return osError("read", path, ::GetLastError());
    if (n == 0) break;
    data.append(buf, n);
    // The file may grow while it is read.
    if (data.size() > maxBytes) return FileTooLarge(path, maxBytes);
  }
  return data;
}

errors::Status WriteWholeFile(const std::string& path, std::string_view data, unsigned /*mode*/) {
  Handle f;
  // Truncating an existing file keeps its own access rules, as on POSIX.
  f.h = ::CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) return osError("open", path, ::GetLastError());
  if (!::SetEndOfFile(f.h)) return osError("truncate", path, ::GetLastError());
  while (!data.empty()) {
    DWORD n = 0;
    DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    if (!::WriteFile(f.h, data.data(), chunk, &n, nullptr)) return osError("write", path, ::GetLastError());
    data.remove_prefix(n);
  }
  if (!::CloseHandle(f.h)) {
    f.h = INVALID_HANDLE_VALUE;
    return osError("close", path, ::GetLastError());
  }
  f.h = INVALID_HANDLE_VALUE;
  return {};
}

}  // namespace platform
