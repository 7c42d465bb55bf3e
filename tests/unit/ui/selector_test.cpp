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

// Row 0 is always main on branch main; row i is named s<i> on branch feature/s<i>. So sessions(3)
// gives main, s1 and s2, and the number in a name is also the row's index. The cursor and paging
// expectations below count on that.
std::vector<SessionRow> sessions(int n) {
  std::vector<SessionRow> out;
  for (int i = 0; i < n; ++i) {
    out.push_back({i == 0 ? "main" : fmt::format("s{}", i), i == 0 ? "main" : fmt::format("feature/s{}", i)});
  }
  return out;
}

// Sets only the key's name and leaves the type at Event's default, which Update takes as a key
// press. A space is the name " ", not a word.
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

// Browsing keys, one fresh selector per case. Three "down" on three rows move 0, 1, 2 and then
// stay on 2, so the cursor stops at the ends instead of wrapping. Capital letters, alt
// combinations and bracketed names such as "[q]" must do nothing. Enter and space choose and end
// the loop but leave IsQuit false; q, esc and ctrl+c end it with nothing chosen.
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
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    SessionSelector s(sessions(c.count));
    int taken = 0;
    for (const std::string& k : c.keys) {
      // Counted before Update so that the key that ends the loop is included: "j", "q", "j" gives
      // 2, and the last "j" never reaches the selector.
      ++taken;
      if (s.Update(key(k)) == LoopAction::Quit) break;
    }
    EXPECT_EQ(taken, c.keysTaken);
    EXPECT_EQ(s.Cursor(), c.cursor);
    EXPECT_EQ(s.IsQuit(), c.quit);
    if (c.selected < 0) {
      EXPECT_FALSE(s.GetSelected().has_value());
    } else {
      // ASSERT, not EXPECT: the next line dereferences the optional, so an empty one has to leave
      // the test here.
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
  // A key that would quit if it were read. The event's type must decide first, so a resize
  // carrying "q" still returns None.
  resize.key = "q";
  EXPECT_EQ(s.Update(resize), LoopAction::None);
  EXPECT_FALSE(s.IsQuit());
}

TEST(SessionSelector, ViewPlain) {
  std::vector<SessionRow> list = {{"main", "main"}, {"fix-login", "feature/fix-login"}, {"detached", ""}};
  SessionSelector s(list);
  // Height 0 means no limit, so the whole list is drawn. An empty branch still gets its
  // parentheses, and the text has no line feed at its end.
  EXPECT_EQ(s.Render(ColorProfile::None, 0),
            "📂 Select session to switch to:\n\n"
            "→ main (main)\n"
            "  fix-login (feature/fix-login)\n"
            "  detached ()\n"
            "\n"
            "↑/↓/j/k: navigate • enter/space: select • q/esc: quit\n"
            "/: filter • pgup/pgdn: page • home/end: first/last");
  (void)s.Update(key("down"));
  EXPECT_EQ(s.Render(ColorProfile::None, 0),
            "📂 Select session to switch to:\n\n"
            "  main (main)\n"
            "→ fix-login (feature/fix-login)\n"
            "  detached ()\n"
            "\n"
            "↑/↓/j/k: navigate • enter/space: select • q/esc: quit\n"
            "/: filter • pgup/pgdn: page • home/end: first/last");
}

TEST(SessionSelector, ViewStyled) {
  SessionSelector s(sessions(2));
  // Each styled piece is reset before its line feed, so no style runs into the next line. Rows
  // without the cursor carry no codes at all.
  EXPECT_EQ(s.Render(ColorProfile::Ansi256, 0),
            "\x1b[1;38;5;205m📂 Select session to switch to:\x1b[0m\n\n"
            "\x1b[1;38;5;202m→ main (main)\x1b[0m\n"
            "  s1 (feature/s1)\n"
            "\n"
            "\x1b[38;5;241m↑/↓/j/k: navigate • enter/space: select • q/esc: quit\x1b[0m\n"
            "\x1b[38;5;241m/: filter • pgup/pgdn: page • home/end: first/last\x1b[0m");
}

TEST(SessionSelector, ViewIsEmptyAfterAChoiceOrAQuit) {
  for (const char* k : {"enter", " ", "q", "esc", "ctrl+c"}) {
    SCOPED_TRACE(k);
    SessionSelector s(sessions(2));
    (void)s.Update(key(k));
    // Both ways of drawing must give nothing once the loop is over, whether it ended by a choice
    // or by quitting.
    EXPECT_EQ(s.Render(ColorProfile::Ansi256, 0), "");
    EXPECT_EQ(s.ViewFor(3), "");
  }
}

// Rows shown for a list of 10 in a terminal of `height` rows, cursor at `cursor`.
std::string rowsShown(int height, int cursor) {
  SessionSelector s(sessions(10));
  // Goes down one row per "j" from the top, so with ten rows `cursor` can be 0 to 9; a larger
  // value would stay on 9.
  for (int i = 0; i < cursor; ++i) (void)s.Update(key("j"));
  std::string view = s.Render(ColorProfile::None, height);
  std::string rows;
  size_t start = 0;
  int lines = 0;
  for (;;) {
    size_t nl = view.find('\n', start);
    std::string line = view.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    ++lines;
    // rfind with position 0 is a starts-with test. The arrow takes three bytes in UTF-8 and the
    // space one, hence the offset 4 here against 2 for the other rows. The name runs to the next
    // space, so this works only for names without spaces.
    if (line.rfind("→ ", 0) == 0)
      rows += "[" + line.substr(4, line.find(' ', 4) - 4) + "]";
    else if (line.rfind("  ", 0) == 0)
      rows += line.substr(2, line.find(' ', 2) - 2) + " ";
    // The view's last line has no line feed, so the loop ends here, after that line has been
    // counted.
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // Checked on every call: whatever rows are picked, the whole view, heading and help included,
  // must fit the terminal.
  EXPECT_LE(lines, height);
  return rows;
}

TEST(SessionSelector, WindowKeepsTheCursorInView) {
  // Ten rows plus five fixed lines (heading, empty line, empty line, two help lines) make 15, the
  // lowest height at which nothing is cut.
  SessionSelector s(sessions(10));
  // Fits: the same text as without a height.
  EXPECT_EQ(s.Render(ColorProfile::None, 15), s.Render(ColorProfile::None, 0));
  EXPECT_EQ(s.Render(ColorProfile::None, 40), s.Render(ColorProfile::None, 0));

  // Height 9 less the five fixed lines leaves four rows. At the top the window starts at main;
  // with the cursor on s3 it starts at s1, two rows above; on s9 it stops at s6, so the window
  // stays full at the end of the list.
  EXPECT_EQ(rowsShown(9, 0), "[main]s1 s2 s3 ");
  EXPECT_EQ(rowsShown(9, 3), "s1 s2 [s3]s4 ");
  EXPECT_EQ(rowsShown(9, 9), "s6 s7 s8 [s9]");
  EXPECT_EQ(rowsShown(14, 9), "s1 s2 s3 s4 s5 s6 s7 s8 [s9]");
  // Too low for the heading and help: rows alone.
  EXPECT_EQ(rowsShown(3, 5), "s4 [s5]s6 ");
  EXPECT_EQ(rowsShown(1, 7), "[s7]");

  SessionSelector w(sessions(10));
  // Height 7 still has room for the heading and help, with two rows left between them.
  std::string small = w.Render(ColorProfile::None, 7);
  EXPECT_EQ(small,
            "📂 Select session to switch to:\n\n"
            "→ main (main)\n"
            "  s1 (feature/s1)\n"
            "\n"
            "↑/↓/j/k: navigate • enter/space: select • q/esc: quit\n"
            "/: filter • pgup/pgdn: page • home/end: first/last");
}

// The fixture of the filter and state tests.
std::vector<SessionRow> mixed() {
  // Names and branches differ on purpose: "readme" is found only in a branch, "docs" only in a
  // name, and "fea" in the branches of fix-login and api-v2. Expected selections are indexes into
  // this order, 0 to 3.
  return {{"main", "main"}, {"fix-login", "feature/fix-login"}, {"docs", "chore/Readme"}, {"api-v2", "feature/api"}};
}

Event resizeTo(int height) {
  Event e;
  e.type = Event::Type::Resize;
  e.height = height;
  return e;
}

// The rows of the plain view by name, the cursor's in brackets; or the line in their place.
std::string rowsOf(const SessionSelector& s) {
  std::vector<std::string> lines;
  std::string view = s.Render(ColorProfile::None, 0);
  for (size_t start = 0;;) {
    size_t nl = view.find('\n', start);
    lines.push_back(view.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // Stays empty when the view is empty, as after a choice or a quit: that gives one line, and the
  // loop below needs at least six. Adding 3 to i, rather than taking 3 from the size, keeps the
  // unsigned arithmetic from wrapping.
  std::string rows;
  // The heading and an empty line above the rows, an empty line and two more below.
  for (size_t i = 2; i + 3 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("→ ", 0) == 0) {
      rows += "[" + line.substr(4, line.find(" (") - 4) + "]";
    } else if (line.rfind("  ", 0) == 0) {
      rows += line.substr(2, line.find(" (") - 2) + " ";
    } else {
      // Neither an arrow nor an indent: the "no session matches" line, kept whole.
      rows += line;
    }
  }
  return rows;
}

// Typing, editing and leaving the filter. The highlight moves only when its row is filtered out,
// and it stays put when the filter widens again: after "x", "y" and three backspaces it is still
// on fix-login, and the third backspace, on an empty filter, does not end filtering. Enter with no
// match chooses nothing and keeps the loop going. The first esc leaves the filter; a second one
// quits.
TEST(SessionSelector, Filter) {
  struct Case {
    std::vector<std::string> keys;
    std::string rows;
    bool filtering;
    std::string filter;
    int selected = -1;  // -1: nothing chosen
    bool quit = false;
  } cases[] = {
      {{"/"}, "[main]fix-login docs api-v2 ", true, ""},
      {{"/", "f", "i", "x"}, "[fix-login]", true, "fix"},
      // Any case, in the name or the branch.
      {{"/", "F", "E", "A"}, "[fix-login]api-v2 ", true, "FEA"},
      {{"/", "r", "E", "a", "D", "m", "E"}, "[docs]", true, "rEaDmE"},
      // While filtering, j, k, q and space are text; "/" too.
      {{"/", "j", "k", "q", " "}, "no session matches 'jkq '", true, "jkq "},
      {{"/", "/"}, "[fix-login]docs api-v2 ", true, "/"},
      {{"/", "d", "o", "x", "backspace"}, "[docs]", true, "do"},
      {{"/", "x", "y", "backspace", "backspace", "backspace"}, "main [fix-login]docs api-v2 ", true, ""},
      {{"/", "é", "backspace", "d"}, "[docs]", true, "d"},
      {{"/", "[lo\ngin]"}, "[fix-login]", true, "login"},
      {{"/", "alt+k", "ctrl+d", "left", "tab"}, "[main]fix-login docs api-v2 ", true, ""},
      // The highlighted session stays highlighted while the filter lets it through.
      {{"j", "j", "/", "a"}, "main fix-login [docs]api-v2 ", true, "a"},
      {{"j", "/", "d", "o", "c"}, "[docs]", true, "doc"},
      {{"/", "e", "down", "down", "up"}, "fix-login [docs]api-v2 ", true, "e"},
      // Esc clears the filter and goes back to browsing, on the same session.
      {{"/", "a", "p", "esc"}, "main fix-login docs [api-v2]", false, ""},
      {{"/", "a", "p", "esc", "j"}, "main fix-login docs [api-v2]", false, ""},
      {{"/", "zz", "esc", "k"}, "[main]fix-login docs api-v2 ", false, ""},
      // Enter chooses the highlighted row, by its place in the whole list.
      {{"/", "a", "p", "i", "enter"}, "", true, "api", 3},
      {{"/", "f", "down", "enter"}, "", true, "f", 3},
      {{"/", "z", "enter"}, "no session matches 'z'", true, "z"},
      {{"/", "q", " "}, "no session matches 'q '", true, "q "},
      {{"/", "esc", "esc"}, "", false, "", -1, true},
      {{"/", "d", "ctrl+c"}, "", true, "d", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    SessionSelector s(mixed());
    for (const std::string& k : c.keys) {
      if (s.Update(key(k)) == LoopAction::Quit) break;
    }
    // Cases that end in a choice or a quit expect "" here, while the filter's text and mode keep
    // their last values.
    EXPECT_EQ(rowsOf(s), c.rows);
    EXPECT_EQ(s.IsFiltering(), c.filtering);
    EXPECT_EQ(s.Filter(), c.filter);
    EXPECT_EQ(s.IsQuit(), c.quit);
    // Comparing whole optionals covers both outcomes without a dereference. The index is the place
    // in the full list: "api" leaves one row, yet enter gives 3.
    EXPECT_EQ(s.GetSelected(), c.selected < 0 ? std::nullopt : std::optional<size_t>(c.selected));
  }
}

TEST(SessionSelector, FilterView) {
  SessionSelector s(mixed());
  for (const char* k : {"/", "L", "o"}) (void)s.Update(key(k));
  EXPECT_EQ(s.Render(ColorProfile::None, 0),
            "📂 Select session to switch to:\n\n"
            "→ fix-login (feature/fix-login)\n"
            "\n"
            "/Lo\n"
            "↑/↓: navigate • enter: select • backspace: edit • esc: clear filter");
  (void)s.Update(key("x"));
  // The filter is shown as typed, "Lox", though matching ignores case, and its own line stays
  // unstyled between the styled message and help.
  EXPECT_EQ(s.Render(ColorProfile::Ansi256, 0),
            "\x1b[1;38;5;205m📂 Select session to switch to:\x1b[0m\n\n"
            "\x1b[38;5;241mno session matches 'Lox'\x1b[0m\n"
            "\n"
            "/Lox\n"
            "\x1b[38;5;241m↑/↓: navigate • enter: select • backspace: edit • esc: clear filter\x1b[0m");
  // Too low a terminal shows the line alone.
  EXPECT_EQ(s.Render(ColorProfile::None, 2), "no session matches 'Lox'");
}

// Cursor gives the place in the full list even while filtering, and -1 when no row matches.
// Filtering by "1" leaves s1 and s10 to s19, so a page of five from s1 lands on s14, index 14.
// Moves past either end stop there: "end" then "pgup" gives 19 - 5 = 14, but "j" then "pgup" gives
// 0.
TEST(SessionSelector, PagesAndEnds) {
  struct Case {
    int height;  // 0: never told
    std::vector<std::string> keys;
    int cursor;
  } cases[] = {
      // A terminal of 10 rows shows 5 of them: a page.
      {10, {"pgdown"}, 5},
      {10, {"pgdown", "pgdown", "pgdown", "pgdown", "pgdown"}, 19},
      {10, {"end"}, 19},
      {10, {"end", "pgup"}, 14},
      {10, {"end", "home"}, 0},
      {10, {"j", "pgup"}, 0},
      {10, {"home", "k", "end", "j"}, 19},
      // A page when the height is unknown.
      {0, {"pgdown"}, 10},
      // Very low: one row at a time.
      {3, {"pgdown", "pgdown"}, 2},
      // Among the filtered rows: s1, s10 to s19.
      {10, {"/", "1", "end"}, 19},
      {10, {"/", "1", "pgdown"}, 14},
      {10, {"/", "1", "end", "home"}, 1},
      {10, {"/", "x", "pgdown", "end"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.height, testing::PrintToString(c.keys)));
    SessionSelector s(sessions(20));
    // Height 0 sends no resize at all, so the selector pages by its own default of 10 rows.
    if (c.height > 0) (void)s.Update(resizeTo(c.height));
    for (const std::string& k : c.keys) (void)s.Update(key(k));
    EXPECT_EQ(s.Cursor(), c.cursor);
  }
}

TEST(SessionSelector, StatesFillIn) {
  SessionSelector s(mixed());
  // Nothing is known at first: names and branches only.
  std::string first = s.Render(ColorProfile::None, 0);
  EXPECT_NE(first.find("→ main (main)\n  fix-login (feature/fix-login)\n  docs (chore/Readme)\n"), std::string::npos);

  s.SetState(0, "~2 3h");
  s.SetState(2, "");  // nothing to show
  // The list has four rows, so index 9 names none and must be ignored.
  s.SetState(9, "past the end");
  EXPECT_NE(s.Render(ColorProfile::None, 0)
                .find("→ main (main)  ~2 3h\n  fix-login (feature/fix-login)\n  docs (chore/Readme)\n"
                      "  api-v2 (feature/api)\n\n"),
            std::string::npos);

  // Rows that have waited long show "…" until their state comes.
  s.MarkWaiting();
  // Only rows that were never given a state get "…". The empty state set for docs counts as an
  // answer, so that row stays bare.
  EXPECT_NE(s.Render(ColorProfile::None, 0)
                .find("→ main (main)  ~2 3h\n  fix-login (feature/fix-login)  …\n  docs (chore/Readme)\n"
                      "  api-v2 (feature/api)  …\n\n"),
            std::string::npos);
  s.SetState(1, "↑1 ↓4");
  // The state has its own style, after the cursor row's reset and two plain spaces, so the
  // highlight does not spread over it.
  EXPECT_NE(s.Render(ColorProfile::Ansi256, 0)
                .find("\x1b[1;38;5;202m→ main (main)\x1b[0m  \x1b[38;5;241m~2 3h\x1b[0m\n"
                      "  fix-login (feature/fix-login)  \x1b[38;5;241m↑1 ↓4\x1b[0m\n"),
            std::string::npos);

  // A state follows its session through a filter, and a row waiting stays selectable.
  for (const char* k : {"/", "a", "p"}) (void)s.Update(key(k));
  // Index 2 is docs, which the filter hides at this point. The state is stored by place in the
  // full list, not by visible row, and shows up once esc brings the row back.
  s.SetState(2, "?1");
  EXPECT_NE(s.Render(ColorProfile::None, 0).find("\n→ api-v2 (feature/api)  …\n"), std::string::npos);
  (void)s.Update(key("esc"));
  EXPECT_NE(s.Render(ColorProfile::None, 0).find("\n  docs (chore/Readme)  ?1\n"), std::string::npos);
  EXPECT_EQ(s.Update(key("enter")), LoopAction::Quit);
  // Esc kept the highlight on api-v2, so enter chooses index 3 although its state never came.
  EXPECT_EQ(s.GetSelected(), std::optional<size_t>(3));
}

TEST(SessionSelector, StateIsOneLine) {
  SessionSelector s(std::vector<SessionRow>{{"main", "main"}});
  // A line feed here would add a row and the escape sequence would clear the screen. Both must
  // come out as visible text, \x0a and \e, on the session's own line.
  s.SetState(0, "rebase\n\x1b[2J");
  EXPECT_NE(s.Render(ColorProfile::None, 0).find("→ main (main)  rebase\\x0a\\e[2J\n"), std::string::npos);
}

}  // namespace
