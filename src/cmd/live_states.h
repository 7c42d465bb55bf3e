// The sessions' states read on threads of their own while the list is on the screen.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "session/manager.h"
#include "ui/live_selector.h"

namespace cmd {

// How long a row may wait for its state before it shows that it waits.
inline constexpr std::chrono::milliseconds kStateWaitShown{2000};

// Starts reading the states of `sessions` and hands each row's text to `inbox` as it
// comes; rows still waiting after kStateWaitShown are marked. The manager is the
// reader's until this ends. The end reads no further session: it waits only for those
// being read.
class LiveStates {
 public:
  LiveStates(session::Manager& manager, std::vector<session::SessionInfo> sessions, ui::StateInbox& inbox);
  ~LiveStates();
  LiveStates(const LiveStates&) = delete;
  LiveStates& operator=(const LiveStates&) = delete;

 private:
  void read(session::Manager& manager, std::stop_token stop);
  void markWaitingLater(std::stop_token stop);

  std::vector<session::SessionInfo> sessions_;
  ui::StateInbox& inbox_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool ended_ = false;
  std::jthread reader_;
  std::jthread timer_;
};

}  // namespace cmd
