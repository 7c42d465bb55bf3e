// The shared text helpers, each as a table of texts and what they give.
#include "text/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Pieces = std::vector<std::string_view>;

// Split gives one piece more than there are separators, so ":a::b:" with four colons gives five
// pieces, three of them empty. SplitList drops the empty ones and leaves "a" and "b". Lines cuts
// at newlines and treats a final one as an ending: "a\nb\n" is two lines, "\n" is one empty line
// and "" is none.
TEST(Text, SplittingKeepsOrDropsEmptyPieces) {
  struct Case {
    std::string_view text;
    Pieces split;  // Split at ':'
    Pieces list;   // SplitList at ':'
    Pieces lines;  // Lines
  };
  const Case cases[] = {
      {"", {""}, {}, {}},
      {"a", {"a"}, {"a"}, {"a"}},
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}, {"/usr/bin", "/bin"}, {"/usr/bin:/bin"}},
      {":a::b:", {"", "a", "", "b", ""}, {"a", "b"}, {":a::b:"}},
      {":", {"", ""}, {}, {":"}},
      {"a\nb\n", {"a\nb\n"}, {"a\nb\n"}, {"a", "b"}},
      {"a\n\nb:c", {"a\n\nb", "c"}, {"a\n\nb", "c"}, {"a", "", "b:c"}},
      {"\n", {"\n"}, {"\n"}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: \"" << c.text << '"');
    EXPECT_EQ(text::Split(c.text, ':'), c.split);
    EXPECT_EQ(text::SplitList(c.text, ':'), c.list);
    EXPECT_EQ(text::Lines(c.text), c.lines);
  }
  EXPECT_EQ(text::SplitList(".COM;.EXE;;.BAT;", ';'), (Pieces{".COM", ".EXE", ".BAT"}));
}

TEST(Text, JoinPutsTheSeparatorBetweenParts) {
  EXPECT_EQ(text::Join({}, " "), "");
  EXPECT_EQ(text::Join({"npm"}, " "), "npm");
  // An empty part still gets its separators, which leaves two in a row.
  EXPECT_EQ(text::Join({"npm", "", "test"}, ", "), "npm, , test");
  // Joined and split again at a separator no part holds, the parts come back.
  std::vector<std::string> parts = {"", "a b", ""};
  // Needs a name of its own because the pieces below are views into it. Here it holds ";a b;", and
  // Split, unlike SplitList, gives back the empty ends.
  std::string joined = text::Join(parts, ";");
  Pieces back = text::Split(joined, ';');
  EXPECT_EQ(std::vector<std::string>(back.begin(), back.end()), parts);
}

TEST(Text, Transforms) {
  struct Case {
    std::string_view text;
    std::string trim;
    std::string trimRight;
    std::string lower;
  };
  // The characters @ [ ` { are the direct neighbours of A-Z and a-z in ASCII, so a range that is
  // off by one shows up here.
  const Case cases[] = {
      {"", "", "", ""},
      {" \t\n\v\f\r", "", "", " \t\n\v\f\r"},
      {"  Yes, Do It \r\n", "Yes, Do It", "  Yes, Do It", "  yes, do it \r\n"},
      // Only ASCII letters change: "É" (C3 89) and "Ä" stay, in any locale.
      {"\tÉCOLE Ä-Z09[]@`{", "ÉCOLE Ä-Z09[]@`{", "\tÉCOLE Ä-Z09[]@`{", "\tÉcole Ä-z09[]@`{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: \"" << c.text << '"');
    EXPECT_EQ(text::Trim(c.text), c.trim);
    EXPECT_EQ(text::TrimRight(c.text), c.trimRight);
    EXPECT_EQ(text::AsciiLower(c.text), c.lower);
  }
}

TEST(Text, ReplaceAll) {
  struct Case {
    std::string_view text, from, to, out;
  };
  // The search goes left to right without overlaps: in "aaa" the first two letters become "b" and
  // the last one stays, giving "ba". An empty marker would match everywhere, so it leaves the text
  // unchanged.
  const Case cases[] = {
      {"", "@P@", "x", ""},
      {"no marker", "@P@", "x", "no marker"},
      {"@P@ and @P@@P@", "@P@", "tandrel", "tandrel and tandreltandrel"},
      // What was put in is not searched again, so a replacement holding the marker ends.
      {"a@P@b", "@P@", "@P@@P@", "a@P@@P@b"},
      {"aaa", "aa", "b", "ba"},
      {"abc", "", "x", "abc"},
      {"f(@FUNC@)", "@FUNC@", "", "f()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: \"" << c.text << "\", from: \"" << c.from << '"');
    EXPECT_EQ(text::ReplaceAll(c.text, c.from, c.to), c.out);
  }
}

TEST(Text, ParseLeadingInt) {
  struct Case {
    std::string_view text;
    // Empty when no digit starts the text, after at most one sign; this keeps "no number" apart
    // from a real 0.
    std::optional<long long> value;
  };
  // Reading stops at the first character that is not a digit, so "42\tmain" is 42. Leading spaces
  // are not skipped. Twenty nines do not fit in a long long, and the result stops at a cap of
  // thirteen nines instead of overflowing.
  const Case cases[] = {
      {"", std::nullopt},
      {"x1", std::nullopt},
      {"-", std::nullopt},
      {" 1", std::nullopt},
      {"0", 0},
      {"42\tmain", 42},
      {"+7", 7},
      {"-12 behind", -12},
      {"99999999999999999999", 9'999'999'999'999LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: \"" << c.text << '"');
    EXPECT_EQ(text::ParseLeadingInt(c.text), c.value);
  }
}

}  // namespace
