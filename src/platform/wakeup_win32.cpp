// The wake-up on Windows: a manual-reset event the loop waits on with the console input.
#include <windows.h>

#include "platform/wakeup.h"

namespace platform {

Wakeup::Wakeup() {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return;
  handle_ = reinterpret_cast<std::intptr_t>(event);
  notifyHandle_ = handle_;
}

Wakeup::~Wakeup() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void Wakeup::Notify() {
  if (handle_ != -1) ::SetEvent(reinterpret_cast<HANDLE>(handle_));
}

void Wakeup::Clear() {
  if (handle_ != -1) ::ResetEvent(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace platform
