// The session selector with its rows' states handed over from other threads while the
// terminal loop runs it.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal.h"
#include "platform/wakeup.h"
#include "ui/selector.h"

namespace ui {

// States on their way to the selector. Any thread posts; the loop's thread takes them
// when the wake-up ends its wait.
class StateInbox {
 public:
  // Row `index` has its state (empty: nothing to show).
  void Post(size_t index, std::string state);
  // The rows still without a state have waited long.
  void PostWaiting();
  // What the terminal loop waits on.
  platform::Wakeup& Wakeup() { return wakeup_; }
  // Moves what came so far into `selector`, in the order it came.
  void DeliverTo(SessionSelector& selector);

 private:
  std::mutex mutex_;
  std::vector<std::pair<size_t, std::string>> states_;
  bool waiting_ = false;
  platform::Wakeup wakeup_;
};

// Runs `selector` in the terminal loop with the states of `inbox` filled in as they come.
class LiveSelector : public platform::Model {
 public:
  LiveSelector(SessionSelector& selector, StateInbox& inbox) : selector_(selector), inbox_(inbox) {}

  platform::LoopAction Init() override { return selector_.Init(); }
  platform::LoopAction Update(const platform::Event& event) override;
  std::string View() const override { return selector_.View(); }
  std::string ViewFor(int height) const override { return selector_.ViewFor(height); }

 private:
  SessionSelector& selector_;
  StateInbox& inbox_;
};

}  // namespace ui
