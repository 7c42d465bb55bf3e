// The session selector: the list of sessions, the cursor, and a choice or a quit.
#include "ui/selector.h"

#include <fmt/core.h>

#include <algorithm>

#include "ui/signs.h"
#include "ui/visible.h"

namespace ui {
namespace {

const Style kSelectedStyle{202, true};
const Style kHelpStyle{241, false};

constexpr std::string_view kHeading = "📂 Select session to switch to:";
constexpr std::string_view kHelp = "↑/↓/j/k: navigate • enter/space: select • q/esc: quit";
// Lines around the rows: the heading and an empty line above, an empty line and help below.
constexpr int kFrameLines = 4;

bool isOneOf(const std::string& key, std::initializer_list<std::string_view> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

SessionSelector::SessionSelector(std::vector<SessionRow> sessions) : sessions_(std::move(sessions)) {}

platform::LoopAction SessionSelector::Init() { return platform::LoopAction::None; }

platform::LoopAction SessionSelector::Update(const platform::Event& event) {
  if (event.type != platform::Event::Type::Key) return platform::LoopAction::None;
  // Once chosen or left, the loop has ended; no key changes the outcome.
  if (quit_ || selected_ >= 0) return platform::LoopAction::Quit;
  const std::string& key = event.key;
  if (isOneOf(key, {"q", "ctrl+c", "esc"})) {
    quit_ = true;
    return platform::LoopAction::Quit;
  }
  if (isOneOf(key, {"up", "k"})) {
    if (cursor_ > 0) --cursor_;
    return platform::LoopAction::None;
  }
  if (isOneOf(key, {"down", "j"})) {
    if (cursor_ < static_cast<int>(sessions_.size()) - 1) ++cursor_;
    return platform::LoopAction::None;
  }
  if (isOneOf(key, {"enter", " "})) {
    selected_ = cursor_;
    return platform::LoopAction::Quit;
  }
  return platform::LoopAction::None;
}

std::string SessionSelector::View() const { return Render(StyleProfile(), 0); }

std::string SessionSelector::ViewFor(int height) const { return Render(StyleProfile(), height); }

std::string SessionSelector::Render(ColorProfile profile, int height) const {
  if (quit_ || selected_ >= 0) return "";

  const int count = static_cast<int>(sessions_.size());
  int first = 0;
  int shown = count;
  bool frame = true;
  // Taller than the terminal: a window of rows with the cursor in its middle (or as near
  // as the ends of the list allow); on a very low terminal, rows alone.
  if (height > 0 && count + kFrameLines > height) {
    shown = height - kFrameLines;
    if (shown < 1) {
      frame = false;
      shown = std::min(count, height);
    }
    first = std::clamp(cursor_ - shown / 2, 0, count - shown);
  }

  std::string out;
  if (frame) {
    out += TitleStyle.Render(Shown(kHeading), profile);
    out += "\n\n";
  }
  for (int i = first; i < first + shown; ++i) {
    const SessionRow& s = sessions_[static_cast<size_t>(i)];
    bool atCursor = i == cursor_;
    // A row is one line of the drawing, whatever its name holds.
    std::string row = fmt::format("{}{} ({})", atCursor ? "→ " : "  ", Visible(s.Name, Breaks::Escape),
                                  Visible(s.Branch, Breaks::Escape));
    out += atCursor ? kSelectedStyle.Render(row, profile) : row;
    if (frame || i + 1 < first + shown) out += '\n';
  }
  if (frame) {
    out += '\n';
    out += kHelpStyle.Render(kHelp, profile);
  }
  return out;
}

std::optional<size_t> SessionSelector::GetSelected() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(sessions_.size())) return std::nullopt;
  return static_cast<size_t>(selected_);
}

}  // namespace ui
