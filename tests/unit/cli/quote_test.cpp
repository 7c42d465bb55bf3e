// Quoting of words in parser messages, and command suggestions.
#include <gtest/gtest.h>

#include "cli/parser.h"
#include "cmd/commands.h"

namespace {

// Holds the parser's quoting helpers to exact bytes and the suggestion lookup to exact lists.
// Strings go through a table of input and expected text, where printable UTF-8 stays as it is and
// invisible or broken input becomes an escape. Suggestions run against the real command tree, so
// adding, renaming or reordering commands can change those expectations.
TEST(Quote, StringsEscapeQuotesBackslashesAndUnprintables) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"a\"b", R"("a\"b")"},
      {"back\\slash", R"("back\\slash")"},
      {"it's", R"("it's")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("nul\0", 4), R"("nul\x00")"},
      {"\x7f", R"("\x7f")"},
      {"caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x9a\x80", "\"caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x9a\x80\""},
      {"\xc2\xa0", R"("\u00a0")"},              // no-break space
      {"\xe2\x80\x8b", R"("\u200b")"},          // zero-width space
      {"\xef\xbb\xbf", R"("\ufeff")"},          // byte order mark
      {"\xf3\xb0\x80\x80", R"("\U000f0000")"},  // private use
      {"\xff\xc3", R"("\xff\xc3")"},            // broken UTF-8, byte by byte
      {"\xc0\x80", R"("\xc0\x80")"},            // overlong
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},    // surrogate
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(out);
    EXPECT_EQ(cli::QuoteString(in), out);
  }
}

TEST(Quote, RunesAndBackQuotedLists) {
  EXPECT_EQ(cli::QuoteRune('x'), "'x'");
  EXPECT_EQ(cli::QuoteRune('\''), R"('\'')");
  EXPECT_EQ(cli::QuoteRune('"'), "'\"'");
  EXPECT_EQ(cli::QuoteRune('\n'), R"('\n')");
  EXPECT_EQ(cli::QuoteRune(0xE9), "'\xc3\xa9'");

  // Back quotes have no escapes, so a word holding a back quote, a line break or broken UTF-8
  // falls back to the double-quoted form, while a tab may stay raw.
  EXPECT_EQ(cli::BackQuoteList({}), "[]");
  EXPECT_EQ(cli::BackQuoteList({"a", "b c", "tab\there"}), "[`a` `b c` `tab\there`]");
  EXPECT_EQ(cli::BackQuoteList({"a`b", "x\ny", "\xff"}), R"(["a`b" "x\ny" "\xff"])");
}

TEST(Suggestions, DistanceOrPrefixIgnoringCaseInAttachOrder) {
  auto root = cmd::NewRootCmd();
  // A name matches by prefix or by a small edit distance: "fan" is three edits from "fanout" and
  // matches as a prefix, while "s" reaches "pr" in two edits. Results aren't ranked by closeness,
  // so "pr" sits between "switch" and "shell-init".
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"lst", {"list"}},         {"li", {"list", "pr"}},
      {"LiSt", {"list"}},        {"CONF", {"config"}},
      {"chekout", {"checkout"}}, {"checkoutt", {"checkout"}},
      {"rebse", {"rebase"}},     {"xyzzy", {}},
      {"fan", {"fanout"}},       {"s", {"switch", "pr", "shell-init", "setup"}},
  };
  for (const auto& [typed, expected] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(cli::SuggestionsFor(*root, typed), expected);
  }
}

}  // namespace
