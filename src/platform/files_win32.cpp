// Whole-file reads and writes and folder creation on Windows. Permission bits have no
// meaning there: new files and folders get the folder's inherited access rules.
// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <vector>

#include "platform/env.h"
#include "platform/file_errors.h"
#include "platform/file_handle_win32.h"
#include "platform/files.h"
#include "platform/text_win32.h"

namespace platform {
namespace {

errors::Error osError(std::string_view op, const std::string& path, DWORD err) { return PathError(op, path, err); }

using Handle = FileHandle;

}  // namespace

bool IsNotExist(const std::string& path) {
  if (::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD err = ::GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

bool IsRegularFile(const std::string& path) {
  // Opened, so that a link is followed to what it names; a folder opens only with backup
  // semantics, and is told apart by its attributes.
  Handle f;
  f.h = ::CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileType(f.h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(f.h, &info) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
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

errors::Status RemoveEntry(const std::string& path) {
  std::wstring wpath = Widen(path);
  DWORD attrs = ::GetFileAttributesW(wpath.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return osError("remove", path, ::GetLastError());
  // A link to a folder is removed as a folder, which removes the link alone; only an
  // empty folder is removed.
  BOOL done = (attrs & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(wpath.c_str()) : ::DeleteFileW(wpath.c_str());
  if (!done) return osError("remove", path, ::GetLastError());
  return {};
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
  // The file may grow while it is read.
  return ReadToEnd(f.h, path, maxBytes);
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

namespace {

// Writes `data` to a new file with a passing name beside `path`, flushed to the disk;
// gives that name.
errors::Result<std::string> writeBeside(const std::string& path, std::string_view data) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = path + ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(attempt);
    Handle f;
    f.h = ::CreateFileW(Widen(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f.h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) continue;
    if (f.h == INVALID_HANDLE_VALUE) return osError("open", name, ::GetLastError());
    std::string_view rest = data;
    DWORD failure = 0;
    while (!rest.empty() && failure == 0) {
      DWORD n = 0;
      DWORD chunk = rest.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(rest.size());
      if (!::WriteFile(f.h, rest.data(), chunk, &n, nullptr)) failure = ::GetLastError();
      rest.remove_prefix(n);
    }
    if (failure == 0 && !::FlushFileBuffers(f.h)) failure = ::GetLastError();
    HANDLE h = f.h;
    f.h = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(h) && failure == 0) failure = ::GetLastError();
    if (failure != 0) {
      ::DeleteFileW(Widen(name).c_str());
      return osError("write", name, failure);
    }
    return name;
  }
  return osError("open", path + ".tmp-*", ERROR_FILE_EXISTS);
}

}  // namespace

errors::Result<std::string> WriteNewFile(const std::string& path, std::string_view data, unsigned /*mode*/) {
  errors::Result<std::string> written = writeBeside(path, data);
  if (!written) return written.error();
  for (int n = 0; n < 100; ++n) {
    std::string name = n == 0 ? path : path + "." + std::to_string(n);
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (::MoveFileExW(Widen(*written).c_str(), Widen(name).c_str(), MOVEFILE_WRITE_THROUGH)) return name;
    DWORD err = ::GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) continue;
    ::DeleteFileW(Widen(*written).c_str());
    return osError("rename", name, err);
  }
  ::DeleteFileW(Widen(*written).c_str());
  return osError("rename", path + ".99", ERROR_FILE_EXISTS);
}

errors::Status ReplaceWholeFile(const std::string& path, std::string_view data, unsigned /*mode*/) {
  std::string target = path;
  DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    errors::Result<std::string> real = RealPath(path);
    if (!real) return real.error();
    target = *real;
  }
  errors::Result<std::string> written = writeBeside(target, data);
  if (!written) return written.error();
  if (!::MoveFileExW(Widen(*written).c_str(), Widen(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD err = ::GetLastError();
    ::DeleteFileW(Widen(*written).c_str());
    return osError("rename", target, err);
  }
  return {};
}

namespace {

// Whether the file's owner is this user, or the group an elevated administrator's files
// are given to (the token's default owner).
bool ownedByThisUser(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
      ERROR_SUCCESS) {
    return false;
  }
  bool mine = false;
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    for (TOKEN_INFORMATION_CLASS which : {TokenUser, TokenOwner}) {
      DWORD size = 0;
      ::GetTokenInformation(token, which, nullptr, 0, &size);
      std::vector<unsigned char> buf(size);
      if (size == 0 || !::GetTokenInformation(token, which, buf.data(), size, &size)) continue;
      PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid
                                    : reinterpret_cast<TOKEN_OWNER*>(buf.data())->Owner;
      if (::EqualSid(owner, sid)) mine = true;
    }
    ::CloseHandle(token);
  }
  ::LocalFree(sd);
  return mine;
}

}  // namespace

errors::Status WriteIntoOwnEmptyFile(const std::string& path, std::string_view data) {
  // OPEN_EXISTING: only a file that is already there, and never its content; a link or
  // junction is opened as itself, not followed.
  Handle f;
  f.h = ::CreateFileW(Widen(path).c_str(), GENERIC_WRITE | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) return osError("open", path, ::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(f.h, &info)) return osError("stat", path, ::GetLastError());
  std::string refusal;
  if (::GetFileType(f.h) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    refusal = "not a regular file";
  } else if (!ownedByThisUser(f.h)) {
    refusal = "not owned by this user";
  } else if (info.nNumberOfLinks != 1) {
    refusal = "has other names (hard links)";
  } else if (info.nFileSizeHigh != 0 || info.nFileSizeLow != 0) {
    refusal = "not empty";
  }
  if (!refusal.empty()) return errors::Error(path + ": " + refusal);
  while (!data.empty()) {
    DWORD n = 0;
    if (!::WriteFile(f.h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr)) {
      return osError("write", path, ::GetLastError());
    }
    data.remove_prefix(n);
  }
  HANDLE h = f.h;
  f.h = INVALID_HANDLE_VALUE;
  if (!::CloseHandle(h)) return osError("close", path, ::GetLastError());
  return {};
}

errors::Result<std::string> RealPath(const std::string& path) {
  // Opening a folder needs backup semantics; the name the system ends at is the real one.
  Handle f;
  f.h = ::CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) return osError("realpath", path, ::GetLastError());
  DWORD n = ::GetFinalPathNameByHandleW(f.h, nullptr, 0, FILE_NAME_NORMALIZED);
  if (n == 0) return osError("realpath", path, ::GetLastError());
  std::wstring buf(n, L'\0');
  n = ::GetFinalPathNameByHandleW(f.h, buf.data(), n, FILE_NAME_NORMALIZED);
  if (n == 0) return osError("realpath", path, ::GetLastError());
  buf.resize(n);
  // The system's long form: \\?\C:\x, or \\?\UNC\server\share\x for a share.
  if (buf.starts_with(L"\\\\?\\UNC\\")) {
    buf = L"\\\\" + buf.substr(8);
  } else if (buf.starts_with(L"\\\\?\\")) {
    buf = buf.substr(4);
  }
  return Narrow(buf);
}

errors::Result<std::vector<std::string>> FolderEntries(const std::string& path) {
  WIN32_FIND_DATAW found;
  HANDLE h = ::FindFirstFileW(Widen(path + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return osError("open", path, ::GetLastError());
  std::vector<std::string> names;
  do {
    std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (::FindNextFileW(h, &found));
  DWORD err = ::GetLastError();
  ::FindClose(h);
  if (err != ERROR_NO_MORE_FILES) return osError("read", path, err);
  return names;
}

}  // namespace platform
