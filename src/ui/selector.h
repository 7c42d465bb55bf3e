// The session selector: a list model (state, key to new state, view) run by the terminal loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "git/types.h"
#include "platform/terminal.h"

namespace ui {

class SessionSelector : public platform::Model {
 public:
  explicit SessionSelector(std::vector<git::SessionInfo> sessions);

  platform::Command Init() override;
  platform::Command Update(const platform::Event& event) override;
  std::string View() const override;

  std::optional<git::SessionInfo> GetSelected() const;
  bool IsQuit() const { return quit_; }
  int Cursor() const { return cursor_; }

 private:
  std::vector<git::SessionInfo> sessions_;
  int cursor_ = 0;
  int selected_ = -1;
  bool quit_ = false;
};

inline SessionSelector NewSessionSelector(std::vector<git::SessionInfo> sessions) {
  return SessionSelector(std::move(sessions));
}

}  // namespace ui
