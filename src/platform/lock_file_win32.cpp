// Lock file primitives on Windows: CREATE_NEW, the process's exit state, LockFileEx.
#include <windows.h>

#include "platform/lock_file.h"
#include "platform/text_win32.h"

namespace platform {
namespace {

errors::Error osError(std::string_view op, const std::string& path, DWORD err) {
  return errors::Error(std::string(op) + " " + path + ": " + SystemMessage(err));
}

}  // namespace

long CurrentProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

bool ProcessAlive(long pid) {
  if (pid <= 0) return false;
  // SYNCHRONIZE is the right that the wait below needs.
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // A process we may not look at runs all the same.
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  // A process that has ended can still be opened while someone keeps a handle to it, so opening it
  // proves nothing. Its handle is signalled once it ends; a wait of zero milliseconds that times
  // out therefore means it still runs.
  bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

errors::Result<bool> CreateFileExclusive(const std::string& path, std::string_view content) {
  std::wstring wpath = Widen(path);
  // CREATE_NEW fails when the path exists, so the check and the creation are one step. Sharing for
  // reading lets other processes look up the holder's id while this handle is open.
  HANDLE file = ::CreateFileW(wpath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD err = ::GetLastError();
    if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) return false;
    return osError("create", path, err);
  }
  while (!content.empty()) {
    DWORD written = 0;
    if (!::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr)) {
      // Read first, because the cleanup calls may change the last error. The handle is closed
      // before the delete, so the name does not linger until the close.
      DWORD err = ::GetLastError();
      ::CloseHandle(file);
      ::DeleteFileW(wpath.c_str());
      return osError("write", path, err);
    }
    content.remove_prefix(written);
  }
  ::CloseHandle(file);
  return true;
}

errors::Status RemoveFile(const std::string& path) {
  if (!::DeleteFileW(Widen(path).c_str())) {
    DWORD err = ::GetLastError();
    // A missing folder counts like a missing file: either way nothing is left at the path.
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) return osError("remove", path, err);
  }
  return {};
}

errors::Result<SystemFileLock> SystemFileLock::Take(const std::string& path) {
  // Sharing everything lets several processes open the guard file at once, so they queue at the
  // lock and do not fail here.
  HANDLE file = ::CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return osError("open", path, ::GetLastError());
  // The zeroed offset and a length of 1 make every taker lock the same first byte, which works
  // even in an empty file. Without LOCKFILE_FAIL_IMMEDIATELY the call waits for its turn.
  OVERLAPPED whole{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
    DWORD err = ::GetLastError();
    ::CloseHandle(file);
    return osError("lock", path, err);
  }
  return SystemFileLock(file);
}

SystemFileLock::SystemFileLock(SystemFileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

// The lock held so far is let go before the other's handle is taken over, and the source is left
// null so that it closes nothing.
SystemFileLock& SystemFileLock::operator=(SystemFileLock&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

// Closing the file lets go of the lock.
SystemFileLock::~SystemFileLock() {
  if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
}

}  // namespace platform
