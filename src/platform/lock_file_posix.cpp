// Lock file primitives on POSIX: O_EXCL creation, kill(pid, 0), flock.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/lock_file.h"

namespace platform {
namespace {

errors::Error osError(std::string_view op, const std::string& path, int err) {
  return errors::Error(std::string(op) + " " + path + ": " + std::strerror(err));
}

// The handle is the descriptor plus one, because descriptor 0 is valid while a null handle means
// no lock is held: descriptor 0 is kept as 1, and 3 as 4.
int fdOf(void* handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)) - 1; }
void* handleOf(int fd) { return reinterpret_cast<void*>(static_cast<intptr_t>(fd) + 1); }

}  // namespace

long CurrentProcessId() { return static_cast<long>(::getpid()); }

bool ProcessAlive(long pid) {
  if (pid <= 0) return false;
  // Signal 0 only asks; a process of another user refuses it, yet runs.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

errors::Result<bool> CreateFileExclusive(const std::string& path, std::string_view content) {
  // O_EXCL makes the check and the creation one step, so of two processes racing for the same path
  // only one gets a descriptor. The other sees EEXIST, which is an answer and not an error.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    return osError("create", path, errno);
  }
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before the cleanup, since close and unlink may overwrite errno. The half-written file
      // is removed so that it does not stand as a lock.
      int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return osError("write", path, err);
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    content.remove_prefix(static_cast<size_t>(n));
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(path.c_str());
    return osError("close", path, err);
  }
  return true;
}

errors::Status RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return osError("remove", path, errno);
  return {};
}

errors::Result<SystemFileLock> SystemFileLock::Take(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return osError("open", path, errno);
  // Blocks while another open of the file holds the lock. A signal handler can cut the wait short
  // with EINTR, and then it starts again.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    return osError("lock", path, err);
  }
  return SystemFileLock(handleOf(fd));
}

// The source is left null, so only one of the two objects closes the descriptor.
SystemFileLock::SystemFileLock(SystemFileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

SystemFileLock& SystemFileLock::operator=(SystemFileLock&& other) noexcept {
  // Without this check, moving an object onto itself would close its own descriptor and drop the
  // lock.
  if (this != &other) {
    if (handle_ != nullptr) ::close(fdOf(handle_));
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

// Closing the file lets go of the lock.
SystemFileLock::~SystemFileLock() {
  if (handle_ != nullptr) ::close(fdOf(handle_));
}

}  // namespace platform
