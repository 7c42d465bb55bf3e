// The session selector model: keys to state, and the view's exact text and styles.
#include "ui/selector.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace {

using ui::SessionRow;
using platform::LoopAction;
using platform::Event;
using ui::ColorProfile;
using ui::SessionSelector;

// Row 0 has "main" as both name and branch; the others carry their index, so sessions(3) gives
// main, s1, s2. The window cases read positions off these names.
std::vector<SessionRow> sessions(int n) {
  std::vector<SessionRow> out;
  for (int i = 0; i < n; ++i) {
    out.push_back({i == 0 ? "main" : fmt::format("s{}", i), i == 0 ? "main" : fmt::format("feature/s{}", i)});
  }
  return out;
}

// Leaves every other field at its default, so these cases also rely on Update taking a default
// Event as a key press.
Event key(std::string name) {
  Event e;
  e.key = std::move(name);
  return e;
}

TEST(SessionSelector, StartsBrowsingAtTheTop) {
  SessionSelector s = ui::NewSessionSelector(sessions(3));
  EXPECT_EQ(s.Init(), LoopAction::None);
  EXPECT_EQ(s.Cursor(), 0);
  EXPECT_FALSE(s.IsQuit());
  EXPECT_FALSE(s.GetSelected().has_value());
}

TEST(SessionSelector, Keys) {
  struct Case {
    int count;
    std::vector<std::string> keys;
    int cursor;
    int selected;  // -1: nothing chosen
    bool quit;
    int keysTaken;  // keys before the loop ends (the rest are never delivered)
  } cases[] = {
      {3, {"down", "down", "down", "enter"}, 2, 2, false, 4},
      {3, {"up"}, 0, -1, false, 1},
      {3, {"j", "j", "k", " "}, 1, 1, false, 4},
      {1, {"j", "k", "enter"}, 0, 0, false, 3},
      {1, {" "}, 0, 0, false, 1},
      {3, {"Q", "K", "J", "alt+k", "alt+q", "[q]", "[j]", "ctrl+d", "left"}, 0, -1, false, 9},
      {3, {"j", "q", "j"}, 1, -1, true, 2},
      {3, {"esc"}, 0, -1, true, 1},
      {3, {"ctrl+c", "enter"}, 0, -1, true, 1},
      {3, {"enter", "q"}, 0, 0, false, 1},
  };
  // A fresh selector for each case, since cursor and choice stay with the object between keys.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    SessionSelector s(sessions(c.count));
    int taken = 0;
    for (const std::string& k : c.keys) {
      ++taken;
      // Stands in for the event loop, which ends on Quit. A choice ends it as well as a quit:
      // {"enter", "q"} stops after one key with row 0 chosen and IsQuit false, so the two endings
      // must be told apart by state, not by the action.
      if (s.Update(key(k)) == LoopAction::Quit) break;
    }
    EXPECT_EQ(taken, c.keysTaken);
    EXPECT_EQ(s.Cursor(), c.cursor);
    EXPECT_EQ(s.IsQuit(), c.quit);
    if (c.selected < 0) {
      EXPECT_FALSE(s.GetSelected().has_value());
    } else {
      // An assertion, because the next line dereferences the optional. A failure here ends the
      // whole test, later cases included.
      ASSERT_TRUE(s.GetSelected().has_value());
      EXPECT_EQ(*s.GetSelected(), static_cast<size_t>(c.selected));
    }
  }
}

TEST(SessionSelector, ResizeChangesNothing) {
  SessionSelector s(sessions(3));
  Event resize;
  resize.type = Event::Type::Resize;
  resize.height = 5;
  // A key that would quit if Update looked at it before the event's type.
  resize.key = "q";
  EXPECT_EQ(s.Update(resize), LoopAction::None);
  EXPECT_FALSE(s.IsQuit());
}

TEST(SessionSelector, ViewPlain) {
  std::vector<SessionRow> list = {{"main", "main"}, {"fix-login", "feature/fix-login"}, {"detached", ""}};
  SessionSelector s(list);
  // Height 0 sets no limit on the rows. A row without a branch keeps its empty parentheses.
  EXPECT_EQ(s.Render(ColorProfile::None, 0),
            "📂 Select session to switch to:\n\n"
            "→ main (main)\n"
            "  fix-login (feature/fix-login)\n"
            "  detached ()\n"
            "\n"
            "↑/↓/j/k: navigate • enter/space: select • q/esc: quit");
  (void)s.Update(key("down"));
  // Only the mark moves: the arrow with its blank is as wide as the two blanks of the other rows,
  // so the names stay aligned.
  EXPECT_EQ(s.Render(ColorProfile::None, 0),
            "📂 Select session to switch to:\n\n"
            "  main (main)\n"
            "→ fix-login (feature/fix-login)\n"
            "  detached ()\n"
            "\n"
            "↑/↓/j/k: navigate • enter/space: select • q/esc: quit");
}

TEST(SessionSelector, ViewStyled) {
  SessionSelector s(sessions(2));
  // Each styled line is reset before its line feed, so no colour runs into the next row; a row
  // without the cursor carries no escapes.
  EXPECT_EQ(s.Render(ColorProfile::Ansi256, 0),
            "\x1b[1;38;5;205m📂 Select session to switch to:\x1b[0m\n\n"
            "\x1b[1;38;5;202m→ main (main)\x1b[0m\n"
            "  s1 (feature/s1)\n"
            "\n"
            "\x1b[38;5;241m↑/↓/j/k: navigate • enter/space: select • q/esc: quit\x1b[0m");
}

TEST(SessionSelector, ViewIsEmptyAfterAChoiceOrAQuit) {
  for (const char* k : {"enter", " ", "q", "esc", "ctrl+c"}) {
    SCOPED_TRACE(k);
    SessionSelector s(sessions(2));
    (void)s.Update(key(k));
    // An empty view leaves nothing of the list on screen once the loop has ended, whichever way it
    // ended.
    EXPECT_EQ(s.Render(ColorProfile::Ansi256, 0), "");
    EXPECT_EQ(s.ViewFor(3), "");
  }
}

// Rows shown for a list of 10 in a terminal of `height` rows, cursor at `cursor`.
std::string rowsShown(int height, int cursor) {
  SessionSelector s(sessions(10));
  // Gets to the row by key presses from row 0, so the cursor must be 0 to 9 here; further presses
  // would stay on the last row.
  for (int i = 0; i < cursor; ++i) (void)s.Update(key("j"));
  std::string view = s.Render(ColorProfile::None, height);
  std::string rows;
  size_t start = 0;
  int lines = 0;
  for (;;) {
    size_t nl = view.find('\n', start);
    std::string line = view.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // Counts the heading, blank and help lines too, for the height check below.
    ++lines;
    // The arrow takes three bytes in UTF-8 and the blank one, so the name starts at byte 4. In "→
    // s3 (feature/s3)" the next blank is at 6, which leaves two bytes, "s3". The heading, blank
    // and help lines match neither prefix and add nothing.
    if (line.rfind("→ ", 0) == 0)
      rows += "[" + line.substr(4, line.find(' ', 4) - 4) + "]";
    else if (line.rfind("  ", 0) == 0)
      rows += line.substr(2, line.find(' ', 2) - 2) + " ";
    // The view's last line has no line feed, so the test for the end comes after that line has
    // been handled.
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  EXPECT_LE(lines, height);
  return rows;
}

TEST(SessionSelector, WindowKeepsTheCursorInView) {
  SessionSelector s(sessions(10));
  // Fits: the same text as without a height.
  EXPECT_EQ(s.Render(ColorProfile::None, 14), s.Render(ColorProfile::None, 0));
  // Ten rows plus heading, help and two blank lines make 14, so any height from there on cuts
  // nothing.
  EXPECT_EQ(s.Render(ColorProfile::None, 40), s.Render(ColorProfile::None, 0));

  // Height 8 less the four other lines leaves 4 rows. The expected windows start at the cursor
  // less half the rows, held within the list: cursor 3 starts at 3 - 2 = 1, and cursor 9 would
  // start at 7 but is held to 10 - 4 = 6.
  EXPECT_EQ(rowsShown(8, 0), "[main]s1 s2 s3 ");
  EXPECT_EQ(rowsShown(8, 3), "s1 s2 [s3]s4 ");
  EXPECT_EQ(rowsShown(8, 9), "s6 s7 s8 [s9]");
  EXPECT_EQ(rowsShown(13, 9), "s1 s2 s3 s4 s5 s6 s7 s8 [s9]");
  // Too low for the heading and help: rows alone.
  EXPECT_EQ(rowsShown(3, 5), "s4 [s5]s6 ");
  EXPECT_EQ(rowsShown(1, 7), "[s7]");

  SessionSelector w(sessions(10));
  // With two rows left the heading and help still stay, unlike at height 3 above.
  std::string small = w.Render(ColorProfile::None, 6);
  EXPECT_EQ(small,
            "📂 Select session to switch to:\n\n"
            "→ main (main)\n"
            "  s1 (feature/s1)\n"
            "\n"
            "↑/↓/j/k: navigate • enter/space: select • q/esc: quit");
}

}  // namespace
