// The sessions' states read on threads of their own while the list is on the screen.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "session/manager.h"
#include "ui/live_selector.h"

namespace cmd {

// How long a row may wait for its state before it shows that it waits.
inline constexpr std::chrono::milliseconds kStateWaitShown{2000};

// Starts reading the states of `sessions` and hands each row's text to `inbox` as it
// comes; rows still waiting after kStateWaitShown are marked. The manager is the
// reader's until this ends: the end waits for the reading.
class LiveStates {
 public:
  LiveStates(session::Manager& manager, std::vector<session::SessionInfo> sessions, ui::StateInbox& inbox);
  ~LiveStates();
  LiveStates(const LiveStates&) = delete;
  LiveStates& operator=(const LiveStates&) = delete;

 private:
  void read(session::Manager& manager);
  void markWaitingLater();

  std::vector<session::SessionInfo> sessions_;
  ui::StateInbox& inbox_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  std::thread reader_;
  std::thread timer_;
};

}  // namespace cmd
