// The session selector: a list model (state, key to new state, view) run by the terminal loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "ui/style.h"

namespace ui {

// One row of the selector: a session's name and its branch.
struct SessionRow {
  std::string Name;
  std::string Branch;

  bool operator==(const SessionRow&) const = default;
};

class SessionSelector : public platform::Model {
 public:
  explicit SessionSelector(std::vector<SessionRow> sessions);

  platform::LoopAction Init() override;
  platform::LoopAction Update(const platform::Event& event) override;
  std::string View() const override;
  // The view, windowed to the rows around the cursor when the list is taller than the
  // terminal; the same as View whenever the list fits.
  std::string ViewFor(int height) const override;
  // The view in a given colour profile and height (0: any height).
  std::string Render(ColorProfile profile, int height) const;

  // The chosen row's place in the list; nothing until one is chosen, and after a quit.
  std::optional<size_t> GetSelected() const;
  bool IsQuit() const { return quit_; }
  int Cursor() const { return cursor_; }

 private:
  std::vector<SessionRow> sessions_;
  int cursor_ = 0;
  int selected_ = -1;
  bool quit_ = false;
};

inline SessionSelector NewSessionSelector(std::vector<SessionRow> sessions) {
  return SessionSelector(std::move(sessions));
}

}  // namespace ui
