// A wake-up for the terminal loop: other threads notify it that there is work for the
// model, and the loop waits for it alongside the keys.
#pragma once

#include <cstdint>

namespace platform {

class Wakeup {
 public:
  Wakeup();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  // From any thread: the next wait ends at once. Notifies before that wait count as one.
  void Notify();
  // Takes back the notifies so far; called by the waiting side before it looks for work,
  // so a notify that comes while it looks ends the next wait.
  void Clear();
  // What the loop waits on: the read end of a pipe on POSIX, an event on Windows; -1
  // when the system could not make one (the loop then waits for keys alone).
  std::intptr_t Handle() const { return handle_; }

 private:
  std::intptr_t handle_ = -1;
  std::intptr_t notifyHandle_ = -1;
};

}  // namespace platform
