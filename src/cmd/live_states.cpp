// The list's states: read by the manager on a thread, each turned into the row's text.
#include "cmd/live_states.h"

#include <ctime>

#include "cmd/status_text.h"
#include "platform/interrupt.h"

namespace cmd {

LiveStates::LiveStates(session::Manager& manager, std::vector<session::SessionInfo> sessions, ui::StateInbox& inbox)
    : sessions_(std::move(sessions)), inbox_(inbox) {
  reader_ = std::jthread([this, &manager](std::stop_token stop) { read(manager, stop); });
  timer_ = std::jthread([this](std::stop_token stop) { markWaitingLater(stop); });
}

// The threads are asked to stop and joined in the opposite order of their making.
LiveStates::~LiveStates() = default;

void LiveStates::read(session::Manager& manager, std::stop_token stop) {
  // The reading goes on while the list has the terminal: the keys it reads (ctrl+z
  // stops the whole process group) and the signals the terminal sends must not reach a
  // git run of ours, which could stop while it starts and keep the list from stopping.
  platform::ShieldedChildren shielded;
  const std::int64_t now = std::time(nullptr);
  errors::Status st = manager.SessionStatuses(
      sessions_, [&](size_t index, session::SessionStatus status) { inbox_.Post(index, StatusText(status, now)); },
      stop);
  // Nothing more comes: no row waits for a state it will never get.
  if (!st.ok()) {
    for (size_t i = 0; i < sessions_.size(); ++i) inbox_.Post(i, "");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

void LiveStates::markWaitingLater(std::stop_token stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_for(lock, stop, kStateWaitShown, [this] { return ended_; }) && !stop.stop_requested()) {
    inbox_.PostWaiting();
  }
}

}  // namespace cmd
