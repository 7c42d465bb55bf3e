// Whole-file reads and writes and folder creation on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_errors.h"
#include "platform/files.h"

namespace platform {
namespace {

errors::Error osError(std::string_view op, const std::string& path, int err) {
  return errors::Error(std::string(op) + " " + path + ": " + std::strerror(err));
}

// Writes all of `data`; false with errno set when a write fails.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Writes all of `data` to the open file and closes it; the descriptor is closed
// whatever happens. A full disk may only show at close on some file systems.
errors::Status writeAndClose(int fd, const std::string& path, std::string_view data) {
  if (!writeAll(fd, data)) {
    int err = errno;
    ::close(fd);
    return osError("write", path, err);
  }
  if (::close(fd) != 0) return osError("close", path, errno);
  return {};
}

bool isDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only a regular file within the size limit is read; a folder keeps the system's own text.
errors::Status checkReadable(const std::string& path, const struct stat& st, size_t maxBytes) {
  if (S_ISDIR(st.st_mode)) return osError("read", path, EISDIR);
  if (!S_ISREG(st.st_mode)) return NotARegularFile(path);
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return FileTooLarge(path, maxBytes);
  return {};
}

}  // namespace

errors::Status RemoveEntry(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return osError("remove", path, errno);
  // rmdir removes only an empty folder.
  int rc = S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
  if (rc != 0) return osError("remove", path, errno);
  return {};
}

bool IsNotExist(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

EntryType EntryAt(const std::string& path) {
  struct stat st {};
  // Something that cannot be looked at may still be there.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? EntryType::None : EntryType::Other;
  return S_ISDIR(st.st_mode) ? EntryType::Folder : EntryType::Other;
}

errors::Status MakeDirs(const std::string& path, unsigned mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return osError("mkdir", path, ENOTDIR);
  }
  std::string parent = path;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  size_t slash = parent.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    parent.resize(slash);
    if (errors::Status s = MakeDirs(parent, mode); !s) return s;
  }
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    int err = errno;
    // Someone else may have made it in the meantime; that is as good.
    if (err == EEXIST && isDir(path)) return {};
    return osError("mkdir", path, err);
  }
  return {};
}

errors::Result<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
  // Told from the status first, so a device or a pipe is never opened: opening one may
  // wait for a writer or have effects of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (errors::Status s = checkReadable(path, st, maxBytes); !s) return s.error();
  }
  // Non-blocking, so a pipe put in place after the check cannot hold the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return osError("open", path, errno);
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return osError("read", path, err);
  }
  if (errors::Status s = checkReadable(path, st, maxBytes); !s) {
    ::close(fd);
    return s.error();
  }
  std::string data;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return osError("read", path, err);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    // The file may grow while it is read.
    if (data.size() > maxBytes) {
      ::close(fd);
      return FileTooLarge(path, maxBytes);
    }
  }
  ::close(fd);
  return data;
}

errors::Status WriteWholeFile(const std::string& path, std::string_view data, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return osError("open", path, errno);
  return writeAndClose(fd, path, data);
}

namespace {

// Writes `data` to a new file with a passing name beside `path` and makes it durable;
// gives that name. `exactMode` sets the bits as they are, past the file-creation mask.
errors::Result<std::string> writeBeside(const std::string& path, std::string_view data, mode_t mode,
                                        bool exactMode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return osError("open", name, errno);
    if (exactMode && ::fchmod(fd, mode) != 0) {
      int err = errno;
      ::close(fd);
      ::unlink(name.c_str());
      return osError("chmod", name, err);
    }
    if (!writeAll(fd, data) || ::fsync(fd) != 0) {
      int err = errno;
      ::close(fd);
      ::unlink(name.c_str());
      return osError("write", name, err);
    }
    if (::close(fd) != 0) {
      int err = errno;
      ::unlink(name.c_str());
      return osError("close", name, err);
    }
    return name;
  }
  return osError("open", path + ".tmp-*", EEXIST);
}

// The folder a file's name sits in, made durable after a name in it changed. A failure
// changes nothing the caller could act on, so it is not reported.
void syncFolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

errors::Result<std::string> WriteNewFile(const std::string& path, std::string_view data, unsigned mode) {
  errors::Result<std::string> written = writeBeside(path, data, static_cast<mode_t>(mode), false);
  if (!written) return written.error();
  for (int n = 0; n < 100; ++n) {
    std::string name = n == 0 ? path : path + "." + std::to_string(n);
    // A second name for the written file: given only when no file has it yet.
    if (::link(written->c_str(), name.c_str()) == 0) {
      ::unlink(written->c_str());
      syncFolderOf(name);
      return name;
    }
    if (errno == EEXIST) continue;
    int err = errno;
    ::unlink(written->c_str());
    return osError("link", name, err);
  }
  ::unlink(written->c_str());
  return osError("link", path + ".99", EEXIST);
}

errors::Status ReplaceWholeFile(const std::string& path, std::string_view data, unsigned mode) {
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    errors::Result<std::string> real = RealPath(path);
    if (!real) return real.error();
    target = *real;
  }
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return NotARegularFile(target);
  mode_t bits = exists ? (st.st_mode & 07777) : static_cast<mode_t>(mode);
  errors::Result<std::string> written = writeBeside(target, data, bits, exists);
  if (!written) return written.error();
  if (::rename(written->c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(written->c_str());
    return osError("rename", target, err);
  }
  syncFolderOf(target);
  return {};
}

errors::Status WriteIntoOwnEmptyFile(const std::string& path, std::string_view data) {
  // No O_CREAT and no O_TRUNC: only a file that is already there, and never its content.
  // O_NONBLOCK keeps a named pipe without a reader from holding us up (it fails instead).
  int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return osError("open", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return osError("stat", path, err);
  }
  std::string refusal;
  if (!S_ISREG(st.st_mode)) {
    refusal = "not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    refusal = "not owned by this user";
  } else if (st.st_nlink != 1) {
    refusal = "has other names (hard links)";
  } else if (st.st_size != 0) {
    refusal = "not empty";
  }
  if (!refusal.empty()) {
    ::close(fd);
    return errors::Error(path + ": " + refusal);
  }
  return writeAndClose(fd, path, data);
}

errors::Result<std::string> RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return osError("realpath", path, errno);
  std::string out(resolved);
  std::free(resolved);
  return out;
}

errors::Result<std::vector<std::string>> FolderEntries(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return osError("open", path, errno);
  std::vector<std::string> names;
  errno = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  int err = errno;
  ::closedir(dir);
  if (err != 0) return osError("read", path, err);
  return names;
}

}  // namespace platform
