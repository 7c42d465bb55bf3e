// Control characters written out visibly: the table every shown text goes through.
#include "ui/visible.h"

#include <gtest/gtest.h>

namespace {

TEST(Visible, EscapesEveryControlCharacter) {
  struct Case {
    std::string text, kept, oneLine;  // the text, as shown with Breaks::Keep and with Breaks::Escape
  } cases[] = {
      {"plain/name-1", "plain/name-1", "plain/name-1"},
      // A window title, a cleared screen, a bell.
      {"a\x1b]0;pwned\x07z", "a\\e]0;pwned\\x07z", "a\\e]0;pwned\\x07z"},
      {"\x1b[2J", "\\e[2J", "\\e[2J"},
      {std::string("nul\0end", 7), "nul\\x00end", "nul\\x00end"},
      {"\x01\x08\x0b\x0c\x0d\x1f\x7f", "\\x01\\x08\\x0b\\x0c\\x0d\\x1f\\x7f", "\\x01\\x08\\x0b\\x0c\\x0d\\x1f\\x7f"},
      // Line feeds and tabs are the layout of a message, but not of a value on one line.
      {"one\ntwo\tthree", "one\ntwo\tthree", "one\\x0atwo\\x09three"},
      // A carriage return that ends a line is a line end; alone it writes over the line.
      {"ok\r\nnext\r✗", "ok\r\nnext\\x0d✗", "ok\\x0d\\x0anext\\x0d✗"},
      // C1 controls as UTF-8, and as lone bytes that an 8-bit terminal obeys.
      {"x\u009b31my", "x\\u009b31my", "x\\u009b31my"},
      {"\u0080\u009f", "\\u0080\\u009f", "\\u0080\\u009f"},
      {"x\x9b" "31m\x85", "x\\x9b31m\\x85", "x\\x9b31m\\x85"},
      // Printable text stays, other invalid bytes too, and backslashes are not doubled.
      {"é ✓ 📂 \u00a0", "é ✓ 📂 \u00a0", "é ✓ 📂 \u00a0"},
      {"latin1 \xe9\xff", "latin1 \xe9\xff", "latin1 \xe9\xff"},
      {"C:\\Users\\x\\e", "C:\\Users\\x\\e", "C:\\Users\\x\\e"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(ui::Visible(c.text), c.kept);
    EXPECT_EQ(ui::Visible(c.text, ui::Breaks::Escape), c.oneLine);
  }
}

}  // namespace
