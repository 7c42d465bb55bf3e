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

// The list of sessions, each row's state as it comes in, a filter typed after "/", and a
// choice or a quit. Browsing: arrows and j/k move, PgUp/PgDn a page, Home/End to the ends,
// Enter or space chooses, q or Esc leaves. Filtering: typed text (j, k, q and space
// included) narrows the rows to the sessions whose name or branch holds it, in any case;
// Backspace edits, Esc clears the filter and goes back to browsing, Enter chooses the
// highlighted row, the named keys move as when browsing. ctrl+c leaves in both.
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

  // The state shown after row `index` (empty: nothing to show); an index past the list
  // changes nothing.
  void SetState(size_t index, std::string state);
  // The rows still without a state have waited long: they show "…" until theirs comes.
  void MarkWaiting();

  // The chosen row's place in the list; nothing until one is chosen, and after a quit.
  std::optional<size_t> GetSelected() const;
  bool IsQuit() const { return quit_; }
  // The highlighted row's place in the whole list; -1 when the filter matches none.
  int Cursor() const;
  bool IsFiltering() const { return filtering_; }
  const std::string& Filter() const { return filter_; }

 private:
  void moveTo(int position);
  void setFilter(std::string filter);
  void leaveFilter();
  // The rows one page holds in the terminal's last known height.
  int pageRows() const;

  std::vector<SessionRow> sessions_;
  std::vector<std::optional<std::string>> states_;
  bool waiting_ = false;
  // The rows the filter lets through, as places in sessions_; the cursor is a place in it.
  std::vector<int> matches_;
  int position_ = 0;
  bool filtering_ = false;
  std::string filter_;
  int height_ = 0;
  int selected_ = -1;
  bool quit_ = false;
};

inline SessionSelector NewSessionSelector(std::vector<SessionRow> sessions) {
  return SessionSelector(std::move(sessions));
}

}  // namespace ui
