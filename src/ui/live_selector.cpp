// The hand-over of row states from the threads that gather them to the selector.
#include "ui/live_selector.h"

namespace ui {

void StateInbox::Post(size_t index, std::string state) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    states_.emplace_back(index, std::move(state));
  }
  // Comes after the state is stored and the lock released, so the woken thread finds the state and
  // need not wait for this one.
  wakeup_.Notify();
}

void StateInbox::PostWaiting() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_ = true;
  }
  wakeup_.Notify();
}

void StateInbox::DeliverTo(SessionSelector& selector) {
  std::vector<std::pair<size_t, std::string>> states;
  bool waiting = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap leaves the inbox empty, so each state is delivered once, and posting threads are
    // held up only briefly.
    states.swap(states_);
    waiting = waiting_;
  }
  // If row 3 was posted twice, the later state stays.
  for (auto& [index, state] : states) selector.SetState(index, std::move(state));
  // The inbox's flag is never cleared; marking again changes nothing.
  if (waiting) selector.MarkWaiting();
}

platform::LoopAction LiveSelector::Update(const platform::Event& event) {
  if (event.type == platform::Event::Type::Wake) {
    inbox_.DeliverTo(selector_);
    return platform::LoopAction::None;
  }
  return selector_.Update(event);
}

}  // namespace ui
