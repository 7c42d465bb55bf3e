// The wake-up on POSIX: a pipe whose read end the loop polls with the terminal.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/wakeup.h"

namespace platform {

Wakeup::Wakeup() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  for (int fd : fds) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  handle_ = fds[0];
  notifyHandle_ = fds[1];
}

Wakeup::~Wakeup() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  if (notifyHandle_ >= 0) ::close(static_cast<int>(notifyHandle_));
}

void Wakeup::Notify() {
  if (notifyHandle_ < 0) return;
  const char byte = 1;
  // A full pipe already wakes the loop: the byte is not needed then.
  while (::write(static_cast<int>(notifyHandle_), &byte, 1) < 0 && errno == EINTR) {
  }
}

void Wakeup::Clear() {
  if (handle_ < 0) return;
  char bytes[64];
  for (;;) {
    ssize_t n = ::read(static_cast<int>(handle_), bytes, sizeof bytes);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
}

}  // namespace platform
