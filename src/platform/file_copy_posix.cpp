// Copying single entries on POSIX: a clone where the file system shares blocks (FICLONE
// on Linux, clonefile on macOS), else the kernel's own copy or a plain one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#if defined(__APPLE__)
#include <sys/attr.h>
#include <sys/clonefile.h>
#endif

#include "platform/file_copy.h"
#include "platform/file_errors.h"

namespace platform {
namespace {

errors::Error osError(std::string_view op, const std::string& path, int err) {
  return errors::Error(std::string(op) + " " + path + ": " + std::strerror(err));
}

// Closes a descriptor on scope exit.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Copies the bytes of `in` to `out` from where both stand; false with errno set.
bool copyBytes(int in, int out, uint64_t size) {
#if defined(__linux__)
  // The kernel copies within itself, sharing blocks where the file system offers it; a
  // file system that cannot answers at once, and the plain loop below takes over.
  uint64_t done = 0;
  while (done < size) {
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) break;
    if (n < 0) return false;
    if (n == 0) return true;  // the file shrank meanwhile
    done += static_cast<uint64_t>(n);
  }
  if (done == size) return true;
#else
  (void)size;
#endif
  static thread_local char buf[1 << 17];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t written = 0; written < n;) {
      ssize_t w = ::write(out, buf + written, static_cast<size_t>(n - written));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      written += w;
    }
  }
}

// The file's access and modification times, as futimens takes them.
void timesOf(const struct stat& st, struct timespec times[2]) {
#if defined(__APPLE__)
  times[0] = st.st_atimespec;
  times[1] = st.st_mtimespec;
#else
  times[0] = st.st_atim;
  times[1] = st.st_mtim;
#endif
}

}  // namespace

EntryFacts LookAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return {errno == ENOENT || errno == ENOTDIR ? EntryFacts::Type::None : EntryFacts::Type::Other, 0, 0};
  }
  EntryFacts facts;
  facts.mode = static_cast<unsigned>(st.st_mode & 07777);
  if (S_ISREG(st.st_mode)) {
    facts.type = EntryFacts::Type::File;
    facts.size = static_cast<uint64_t>(st.st_size);
  } else if (S_ISDIR(st.st_mode)) {
    facts.type = EntryFacts::Type::Folder;
  } else if (S_ISLNK(st.st_mode)) {
    facts.type = EntryFacts::Type::Link;
  } else {
    facts.type = EntryFacts::Type::Other;
  }
  return facts;
}

errors::Result<std::string> ReadRegularFileNoFollow(const std::string& path, size_t maxBytes) {
  // Non-blocking, so a pipe cannot hold the open; O_NOFOLLOW refuses a link.
  Fd f;
  f.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f.fd < 0) return errno == ELOOP ? NotARegularFile(path) : osError("open", path, errno);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return osError("read", path, errno);
  if (!S_ISREG(st.st_mode)) return NotARegularFile(path);
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return FileTooLarge(path, maxBytes);
  std::string data;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return osError("read", path, errno);
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    // The file may grow while it is read.
    if (data.size() > maxBytes) return FileTooLarge(path, maxBytes);
  }
  return data;
}

errors::Status CopyFileNew(const std::string& from, const std::string& to) {
  Fd in;
  in.fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in.fd < 0) return osError("open", from, errno);
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return osError("read", from, errno);
  if (!S_ISREG(st.st_mode)) return NotARegularFile(from);
  const mode_t mode = st.st_mode & 07777;
#if defined(__APPLE__)
  // A clone keeps the mode bits and times itself; it refuses a name that is taken.
  if (::clonefile(from.c_str(), to.c_str(), CLONE_NOFOLLOW | CLONE_NOOWNERCOPY) == 0) return {};
  if (errno == EEXIST) return osError("create", to, errno);
#endif
  Fd out;
  out.fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out.fd < 0) return osError("create", to, errno);
  bool copied = false;
#if defined(__linux__)
  copied = ::ioctl(out.fd, FICLONE, in.fd) == 0;
#endif
  if (!copied && !copyBytes(in.fd, out.fd, static_cast<uint64_t>(st.st_size))) {
    int err = errno;
    ::unlink(to.c_str());
    return osError("copy to", to, err);
  }
  // The bits as they were, whatever the file-creation mask; the times too, so that tools
  // which compare them (build caches) take the copy for the file it is.
  struct timespec times[2];
  timesOf(st, times);
  if (::fchmod(out.fd, mode) != 0 || ::futimens(out.fd, times) != 0) {
    int err = errno;
    ::unlink(to.c_str());
    return osError("copy to", to, err);
  }
  int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(to.c_str());
    return osError("copy to", to, err);
  }
  return {};
}

errors::Status CopyLinkNew(const std::string& from, const std::string& to) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
    if (n < 0) return osError("read link", from, errno);
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  if (::symlink(target.c_str(), to.c_str()) != 0) return osError("create link", to, errno);
  return {};
}

errors::Status MakeFolderNew(const std::string& to, unsigned mode) {
  if (::mkdir(to.c_str(), static_cast<mode_t>(mode)) != 0) return osError("mkdir", to, errno);
  return {};
}

errors::Status SetMode(const std::string& path, unsigned mode) {
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) return osError("chmod", path, errno);
  return {};
}

}  // namespace platform
