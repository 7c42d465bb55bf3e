// Lock files between processes: a file made only when none is there, naming the process
// that holds it, and taken over once that process is gone.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "errors/errors.h"

namespace platform {

// The id of this process.
long CurrentProcessId();

// Whether a process of this id runs on this machine (one we may not signal runs too).
bool ProcessAlive(long pid);

// Makes the file `path` with `content` only when nothing is at `path`: true when it was
// made, false when something is there already (nothing is changed then).
errors::Result<bool> CreateFileExclusive(const std::string& path, std::string_view content);

// Removes the file at `path`; a file that is not there is no error.
errors::Status RemoveFile(const std::string& path);

// A lock the system keeps on a file for this process, waited for while another process
// holds it. The system lets go of it when the object ends and when the process ends,
// however it ends, so it never outlives its holder; the file itself stays.
class SystemFileLock {
 public:
  // Makes the file when it is missing, then blocks until this process holds the lock.
  static errors::Result<SystemFileLock> Take(const std::string& path);
  SystemFileLock(SystemFileLock&& other) noexcept;
  SystemFileLock& operator=(SystemFileLock&& other) noexcept;
  SystemFileLock(const SystemFileLock&) = delete;
  SystemFileLock& operator=(const SystemFileLock&) = delete;
  ~SystemFileLock();

 private:
  explicit SystemFileLock(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;  // the open file: a descriptor, or a Windows handle
};

struct LockAttempt;

// A lock file this process holds: the file names this process, and goes when the object
// ends. A process killed outright leaves it behind, to be taken over by the next taker.
class LockFile {
 public:
  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();
  const std::string& Path() const { return path_; }

 private:
  friend LockAttempt TakeLockFile(const std::string& path, std::chrono::milliseconds patience);
  explicit LockFile(std::string path) : path_(std::move(path)) {}
  void release();

  std::string path_;  // empty once moved from
};

// What trying to take a lock file came to: the lock, or the process that holds it, or
// why the file could not be made.
struct LockAttempt {
  std::optional<LockFile> Lock;
  // When the lock is held by another process: its id; 0 when its file names none.
  long HolderPid = 0;
  std::optional<errors::Error> error;
};

// Takes the lock file `path` for this process, waiting up to `patience` for its holder to
// let go. A lock file whose process is gone (or that names this very process, left by an
// earlier one of the same id) is taken over. Makers and takers over decide one at a time
// under a system lock on "<path>.guard", so two processes never both take a lock that
// was left behind; where the file system keeps no such locks, a lock left behind is only
// told, never taken over.
LockAttempt TakeLockFile(const std::string& path, std::chrono::milliseconds patience);

}  // namespace platform
