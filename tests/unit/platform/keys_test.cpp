// Key naming from raw terminal bytes, whole and in pieces.
#include "platform/keys.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace {

using platform::KeyDecoder;
using Keys = std::vector<std::string>;

TEST(KeyDecoder, NamesKeys) {
  struct Case {
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"q", {"q"}},
      {"Q", {"Q"}},
      {"jk", {"j", "k"}},
      {" ", {" "}},
      {"\r", {"enter"}},
      {"\n", {"enter"}},
      {"\x03", {"ctrl+c"}},
      {"\x04", {"ctrl+d"}},
      {"\t", {"tab"}},
      {"\x7f", {"backspace"}},
      {"\x1b[A", {"up"}},
      {"\x1b[B", {"down"}},
      {"\x1b[C\x1b[D", {"right", "left"}},
      {"\x1bOA\x1bOB", {"up", "down"}},  // application cursor mode
      {"\x1b[1;3A", {"alt+up"}},
      {"\x1b[1;5B", {"ctrl+down"}},
      {"\x1b[5~\x1b[3;2~", {"pgup", "shift+delete"}},
      // Home, End and the page keys in the forms terminals send (xterm, rxvt, linux console).
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {"home", "end", "home", "end"}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[6~", {"home", "end", "home", "end", "pgdown"}},
      {"\x1bk", {"alt+k"}},
      {"\x1bQ", {"alt+Q"}},
      {"\x1b\x1b[A", {"alt+up"}},
      {"\x1b\x03", {"alt+ctrl+c"}},
      {"é→", {"é", "→"}},
      {"\x1b[200~q j\r\x1b[201~", {"[q j\r]"}},
      {"a\x1b[200~\x1b[A\x1b[201~b", {"a", "[\x1b[A]", "b"}},
      {"\x1b[I\x1b[<0;1;2M", {}},  // focus and mouse reports are not keys
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder d;
    EXPECT_EQ(d.Feed(c.bytes), c.keys);
    EXPECT_FALSE(d.Pending());
  }
}

// Every split of a sequence into two reads gives the same keys as the whole.
TEST(KeyDecoder, SequencesSplitAcrossReads) {
  for (std::string bytes : {"\x1b[A", "\x1b[1;3B", "\x1bOB", "\x1bk", "→", "\x1b[200~jq\x1b[201~", "\x1b\x1b[B"}) {
    KeyDecoder whole;
    Keys expected = whole.Feed(bytes);
    ASSERT_EQ(expected.size(), 1u);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(fmt::format("{} cut at {}", testing::PrintToString(bytes), cut));
      KeyDecoder d;
      Keys got = d.Feed(bytes.substr(0, cut));
      EXPECT_TRUE(got.empty());
      EXPECT_TRUE(d.Pending());
      Keys rest = d.Feed(bytes.substr(cut));
      got.insert(got.end(), rest.begin(), rest.end());
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(KeyDecoder, SilenceSettlesWhatWaits) {
  struct Case {
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"\x1b", {"esc"}},
      {"\x1b\x1b", {"alt+esc"}},
      {"\x1b[", {"alt+["}},
      {"j\x1b", {"esc"}},  // "j" was delivered by Feed already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder d;
    (void)d.Feed(c.bytes);
    EXPECT_TRUE(d.Pending());
    EXPECT_FALSE(d.InPaste());
    EXPECT_EQ(d.Flush(), c.keys);
    EXPECT_FALSE(d.Pending());
  }
}

// A paste whose end marker never comes must not take every key after it: a silence or
// the end of input (Flush) ends it as it stands, and ctrl+c ends it at once.
TEST(KeyDecoder, PasteWithoutItsEndMarkerEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    Keys fed, flushed;
  } cases[] = {
      {"silence", "\x1b[200~abq j\r", {}, {"[abq j\r]"}},
      {"an escape held back as a possible end marker is a key again", "\x1b[200~ab\x1b", {}, {"[ab]", "esc"}},
      {"so is the start of one", "\x1b[200~ab\x1b[20", {}, {"[ab]", "alt+[", "2", "0"}},
      {"a paste start inside a paste is text", "\x1b[200~ab\x1b[200~c", {}, {"[ab\x1b[200~c]"}},
      {"ctrl+c", "\x1b[200~ab\x03j", {"[ab]", "ctrl+c", "j"}, {}},
      {"ctrl+c first", "\x1b[200~\x03", {"[]", "ctrl+c"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d;
    EXPECT_EQ(d.Feed(c.bytes), c.fed);
    EXPECT_EQ(d.InPaste(), c.fed.empty());
    EXPECT_EQ(d.Flush(), c.flushed);
    EXPECT_FALSE(d.Pending());
    EXPECT_EQ(d.Feed("q"), Keys{"q"});
  }
}

}  // namespace
