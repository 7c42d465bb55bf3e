// The list's states: read by the manager on a thread, each turned into the row's text.
#include "cmd/live_states.h"

#include <ctime>

#include "cmd/status_text.h"

namespace cmd {

LiveStates::LiveStates(session::Manager& manager, std::vector<session::SessionInfo> sessions, ui::StateInbox& inbox)
    : sessions_(std::move(sessions)), inbox_(inbox) {
  reader_ = std::thread([this, &manager] { read(manager); });
  timer_ = std::thread([this] { markWaitingLater(); });
}

LiveStates::~LiveStates() {
  reader_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
  timer_.join();
}

void LiveStates::read(session::Manager& manager) {
  const std::int64_t now = std::time(nullptr);
  errors::Status st = manager.SessionStatuses(
      sessions_, [&](size_t index, session::SessionStatus status) { inbox_.Post(index, StatusText(status, now)); });
  // Nothing more comes: no row waits for a state it will never get.
  if (!st.ok()) {
    for (size_t i = 0; i < sessions_.size(); ++i) inbox_.Post(i, "");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

void LiveStates::markWaitingLater() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_for(lock, kStateWaitShown, [this] { return ended_; })) inbox_.PostWaiting();
}

}  // namespace cmd
