// Windows command lines: quoting by the C runtime's rules and back, and quoting for cmd.
// Pure text, so these run on every system; the Windows tests also hand the same words
// to a real program.
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace {

using platform::JoinWindowsCommandLine;
using platform::QuoteCmdArg;
using platform::QuoteWindowsArg;
using platform::SplitWindowsCommandLine;

struct QuoteCase {
  const char* arg;
  const char* quoted;
};

const QuoteCase kQuoteCases[] = {
    {"plain", "plain"},
    {"", "\"\""},
    {"two words", "\"two words\""},
    {"tab\there", "\"tab\there\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"\"", "\"\\\"\""},
    {"a\\b", "a\\b"},                           // backslashes alone are themselves
    {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},  // doubled before the closing quote
    {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},         // two backslashes and a quote: five and the quote
    {"x\\", "x\\"},                             // no quotes around it, so none to escape
    {"end\\\\ ", "\"end\\\\ \""},
    {"ünï 🚀", "\"ünï 🚀\""},
    {"%PATH%&echo", "%PATH%&echo"},             // cmd's characters mean nothing to the runtime
};

TEST(WindowsCommandLine, QuotesEachWordByTheRuntimesRules) {
  for (const QuoteCase& c : kQuoteCases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(QuoteWindowsArg(c.arg), c.quoted);
  }
}

TEST(WindowsCommandLine, SplittingGivesTheWordsBack) {
  std::vector<std::string> words{"C:\\Program Files\\git.exe"};
  for (const QuoteCase& c : kQuoteCases) words.push_back(c.arg);
  EXPECT_EQ(SplitWindowsCommandLine(JoinWindowsCommandLine(words)), words);
}

TEST(WindowsCommandLine, SplitsLinesOthersWrote) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"prog", {"prog"}},
      {"\"C:\\a b\\prog.exe\" x", {"C:\\a b\\prog.exe", "x"}},
      {"C:\\dir\\\"odd\"\\prog x", {"C:\\dir\\odd\\prog", "x"}},  // the name takes no escapes
      {"p  a\t\tb  ", {"p", "a", "b"}},
      {"p a\"b c\"d", {"p", "ab cd"}},
      {"p \"a\"\"b\"", {"p", "a\"b"}},   // "" inside quotes is a quote (2008 rules)
      {"p \\\\\\\"x", {"p", "\\\"x"}},   // three backslashes and a quote: one and a quote
      {"p \\\\\"a b\"", {"p", "\\a b"}},  // two and a quote: one, and quoting opens
      {"p a\\\\b", {"p", "a\\\\b"}},
      {"p \"unclosed", {"p", "unclosed"}},
      {"p \"\"", {"p", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitWindowsCommandLine(c.line), c.words);
  }
}

TEST(WindowsCommandLine, QuotesForCmdSoNothingIsExpandedOrRun) {
  struct Case {
    const char* arg;
    const char* quoted;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"https://github.com/o/r/pull/1", "https://github.com/o/r/pull/1"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a&calc", "\"a&calc\""},
      {"x^y|z<w>(v)!", "\"x^y|z<w>(v)!\""},
      {"%PATH%", "\"%%cd:~,%PATH%%cd:~,%\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"dir\\", "\"dir\\\\\""},  // quoted, backslash doubled before the closing quote
      {"a\\\"b", "\"a\\\\\"\"b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    std::optional<std::string> quoted = QuoteCmdArg(c.arg);
    ASSERT_TRUE(quoted.has_value());
    EXPECT_EQ(*quoted, c.quoted);
  }
  // No quoting carries a line break through cmd: the word is refused.
  for (const char* refused : {"a\nb", "a\rb", "line\n"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(QuoteCmdArg(refused).has_value());
  }
}

}  // namespace
