// The session selector: the list of sessions, their states, the filter, the cursor, and
// a choice or a quit.
#include "ui/selector.h"

#include <fmt/core.h>

#include <algorithm>

#include "text/text.h"
#include "ui/signs.h"
#include "ui/visible.h"

namespace ui {
namespace {

const Style kSelectedStyle{202, true};
const Style kHelpStyle{241, false};

constexpr std::string_view kHeading = "📂 Select session to switch to:";
constexpr std::string_view kHelp = "↑/↓/j/k: navigate • enter/space: select • q/esc: quit";
constexpr std::string_view kMoreHelp = "/: filter • pgup/pgdn: page • home/end: first/last";
constexpr std::string_view kFilterHelp = "↑/↓: navigate • enter: select • backspace: edit • esc: clear filter";
// Shown after a row whose state is slow to come.
constexpr std::string_view kWaiting = "…";
// Lines around the rows: the heading and an empty line above, an empty line and two
// lines of help (or the filter and its help) below.
constexpr int kFrameLines = 5;
// The rows a page moves when the terminal's height is unknown.
constexpr int kDefaultPage = 10;

bool isOneOf(const std::string& key, std::initializer_list<std::string_view> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The text a key types while filtering: a printable character as itself, a paste as
// its characters without the line breaks and other controls; nothing for a named key.
std::optional<std::string> typedText(const std::string& key) {
  if (key.empty()) return std::nullopt;
  const auto first = static_cast<unsigned char>(key[0]);
  // Key names are words ("up", "alt+k"); a typed character is one character.
  const size_t length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
  if (key.size() == length) {
    if (first < 0x20 || first == 0x7f) return std::nullopt;
    return key;
  }
  if (key.size() >= 2 && key.front() == '[' && key.back() == ']') {
    std::string pasted;
    for (char c : std::string_view(key).substr(1, key.size() - 2)) {
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) pasted += c;
    }
    return pasted;
  }
  return std::nullopt;
}

// `text` without its last character.
std::string withoutLastCharacter(std::string text) {
  while (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((last & 0xC0) != 0x80) break;
  }
  return text;
}

bool contains(const std::string& lowerText, const std::string& lowerPart) {
  return lowerText.find(lowerPart) != std::string::npos;
}

}  // namespace

SessionSelector::SessionSelector(std::vector<SessionRow> sessions)
    : sessions_(std::move(sessions)), states_(sessions_.size()) {
  setFilter("");
}

platform::LoopAction SessionSelector::Init() { return platform::LoopAction::None; }

platform::LoopAction SessionSelector::Update(const platform::Event& event) {
  if (event.type == platform::Event::Type::Resize) {
    height_ = event.height;
    return platform::LoopAction::None;
  }
  if (event.type != platform::Event::Type::Key) return platform::LoopAction::None;
  // Once chosen or left, the loop has ended; no key changes the outcome.
  if (quit_ || selected_ >= 0) return platform::LoopAction::Quit;
  const std::string& key = event.key;
  const int last = static_cast<int>(matches_.size()) - 1;
  if (key == "ctrl+c" || (!filtering_ && isOneOf(key, {"q", "esc"}))) {
    quit_ = true;
    return platform::LoopAction::Quit;
  }
  if (key == "enter" || (!filtering_ && key == " ")) {
    if (matches_.empty()) return platform::LoopAction::None;
    selected_ = matches_[static_cast<size_t>(position_)];
    return platform::LoopAction::Quit;
  }
  if (key == "up" || (!filtering_ && key == "k")) {
    moveTo(position_ - 1);
  } else if (key == "down" || (!filtering_ && key == "j")) {
    moveTo(position_ + 1);
  } else if (key == "pgup") {
    moveTo(position_ - pageRows());
  } else if (key == "pgdown") {
    moveTo(position_ + pageRows());
  } else if (key == "home") {
    moveTo(0);
  } else if (key == "end") {
    moveTo(last);
  } else if (!filtering_) {
    if (key == "/") {
      filtering_ = true;
    }
  } else if (key == "esc") {
    leaveFilter();
  } else if (key == "backspace") {
    setFilter(withoutLastCharacter(filter_));
  } else if (std::optional<std::string> text = typedText(key)) {
    setFilter(filter_ + *text);
  }
  return platform::LoopAction::None;
}

void SessionSelector::moveTo(int position) {
  position_ = std::clamp(position, 0, std::max(0, static_cast<int>(matches_.size()) - 1));
}

void SessionSelector::setFilter(std::string filter) {
  const int highlighted = Cursor();
  filter_ = std::move(filter);
  const std::string part = text::AsciiLower(filter_);
  matches_.clear();
  for (size_t i = 0; i < sessions_.size(); ++i) {
    const SessionRow& s = sessions_[i];
    if (part.empty() || contains(text::AsciiLower(s.Name), part) || contains(text::AsciiLower(s.Branch), part)) {
      matches_.push_back(static_cast<int>(i));
    }
  }
  // The highlighted session stays highlighted while the filter lets it through.
  auto kept = std::find(matches_.begin(), matches_.end(), highlighted);
  position_ = kept == matches_.end() ? 0 : static_cast<int>(kept - matches_.begin());
}

void SessionSelector::leaveFilter() {
  filtering_ = false;
  setFilter("");
}

int SessionSelector::pageRows() const {
  if (height_ <= 0) return kDefaultPage;
  return std::max(1, height_ - kFrameLines);
}

int SessionSelector::Cursor() const {
  if (matches_.empty()) return -1;
  return matches_[static_cast<size_t>(position_)];
}

void SessionSelector::SetState(size_t index, std::string state) {
  if (index < states_.size()) states_[index] = std::move(state);
}

void SessionSelector::MarkWaiting() { waiting_ = true; }

std::string SessionSelector::View() const { return Render(StyleProfile(), 0); }

std::string SessionSelector::ViewFor(int height) const { return Render(StyleProfile(), height); }

std::string SessionSelector::Render(ColorProfile profile, int height) const {
  if (quit_ || selected_ >= 0) return "";

  // A filter that lets nothing through has one line in place of the rows.
  const int count = std::max(1, static_cast<int>(matches_.size()));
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
    first = std::clamp(position_ - shown / 2, 0, count - shown);
  }

  std::string out;
  if (frame) {
    out += TitleStyle.Render(Shown(kHeading), profile);
    out += "\n\n";
  }
  for (int i = first; i < first + shown; ++i) {
    if (matches_.empty()) {
      out += kHelpStyle.Render(fmt::format("no session matches '{}'", Visible(filter_, Breaks::Escape)), profile);
    } else {
      const auto index = static_cast<size_t>(matches_[static_cast<size_t>(i)]);
      const SessionRow& s = sessions_[index];
      bool atCursor = i == position_;
      // A row is one line of the drawing, whatever its name holds.
      std::string row = fmt::format("{}{} ({})", atCursor ? "→ " : "  ", Visible(s.Name, Breaks::Escape),
                                    Visible(s.Branch, Breaks::Escape));
      out += atCursor ? kSelectedStyle.Render(row, profile) : row;
      const std::optional<std::string>& state = states_[index];
      std::string_view suffix = state ? std::string_view(*state) : waiting_ ? kWaiting : std::string_view();
      if (!suffix.empty()) out += "  " + kHelpStyle.Render(Visible(suffix, Breaks::Escape), profile);
    }
    if (frame || i + 1 < first + shown) out += '\n';
  }
  if (frame) {
    out += '\n';
    if (filtering_) {
      out += "/" + Visible(filter_, Breaks::Escape) + "\n";
      out += kHelpStyle.Render(kFilterHelp, profile);
    } else {
      out += kHelpStyle.Render(kHelp, profile) + "\n";
      out += kHelpStyle.Render(kMoreHelp, profile);
    }
  }
  return out;
}

std::optional<size_t> SessionSelector::GetSelected() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(sessions_.size())) return std::nullopt;
  return static_cast<size_t>(selected_);
}

}  // namespace ui
