// The sign that begins a line, and the text that stays when it is left out.
#include "ui/signs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A row holds pieces rather than one string because the state carried between calls is tested
// along with the text.
struct Case {
  const char* name;
  std::vector<std::string> pieces;  // written one after another, as the helpers do
  std::string shown;
};

TEST(Signs, LeadingSignLeftOut) {
  const Case cases[] = {
      {"check mark", {"✓ Created session: demo\n"}, "Created session: demo\n"},
      {"variation selector and two blanks", {"⚠️  You are about to remove\n"}, "You are about to remove\n"},
      {"pictograph", {"🚀 What are you working on? "}, "What are you working on? "},
      {"gear with selector", {"⚙️  tandrel Configuration\n"}, "tandrel Configuration\n"},
      {"indented sign keeps the indent", {"  ✗ feature/x: failed\n"}, "  feature/x: failed\n"},
      {"deeper indent", {"     ⚠ Has uncommitted changes\n"}, "     Has uncommitted changes\n"},
      {"list marks", {"  • one (feature/one)\n  ● two (b)\n"}, "  one (feature/one)\n  two (b)\n"},
      {"colour before the sign", {"\x1b[31m✗ Failed\n\x1b[0m"}, "\x1b[31mFailed\n\x1b[0m"},
      {"style before the sign", {"\x1b[1;38;5;205m🚀 What? \x1b[0m"}, "\x1b[1;38;5;205mWhat? \x1b[0m"},
      {"joined pictograph is one sign", {"👩‍💻 Working\n"}, "Working\n"},
      {"every line", {"✓ a\n💡 b\n\nplain\n→ c\n"}, "a\nb\n\nplain\nc\n"},
      {"a line printed in pieces", {"  ", "\x1b[34m", "ℹ note\n"}, "  \x1b[34mnote\n"},
      {"no blank after the symbol: text", {"↑/↓/j/k: navigate\n"}, "↑/↓/j/k: navigate\n"},
      {"sign glued to a word: text", {"✓Done\n"}, "✓Done\n"},
      {"only the first sign", {"✓ ✓ twice\n"}, "✓ twice\n"},
      {"sign inside the line stays", {"  Tip: ✓ means done\n"}, "  Tip: ✓ means done\n"},
      {"after the line's text began", {"What are you working on? ", "✗ Empty\n"}, "What are you working on? ✗ Empty\n"},
      {"letters are no sign", {"Über ✓\n", "é x\n"}, "Über ✓\né x\n"},
      {"broken UTF-8 is text", {"\xe2\x9c ok\n", "\xff ok\n"}, "\xe2\x9c ok\n\xff ok\n"},
      {"sign at the end of the text", {"✓"}, "✓"},
  };
  // The pieces' results are joined before comparing, so a case fixes the whole output and not
  // where each piece ends.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // True means the line has no text yet. The call updates it: blanks and colour codes keep it
    // true, so in "  ", "\x1b[34m", "ℹ note\n" the sign in the third piece still goes. After "What
    // are you working on? " it is false, and the ✗ that follows stays.
    bool inLead = true;
    std::string shown;
    for (const std::string& piece : c.pieces) shown += ui::WithoutLeadingSigns(piece, inLead);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(Signs, ShownFollowsTheSetting) {
  // Relies on the setting being on when the test starts.
  EXPECT_EQ(ui::Shown("📂 Select session to switch to:"), "📂 Select session to switch to:");
  // The setting is shared by the whole process, not held by an object.
  ui::SetShowEmoji(false);
  EXPECT_EQ(ui::Shown("📂 Select session to switch to:"), "Select session to switch to:");
  // Put back for the tests that run later in this process. The checks above are EXPECTs, which do
  // not return early, so this line is reached even when one fails.
  ui::SetShowEmoji(true);
}

}  // namespace
