// What may be handed to a browser opener: one http(s) address and nothing else.
#include "platform/browser.h"

#include <gtest/gtest.h>

namespace {

TEST(IsWebAddress, Texts) {
  struct Case {
    const char* text;
    bool web;
  };
  const Case cases[] = {
      {"https://github.com/o/r/pull/7", true},
      {"http://ghe.example.com/o/r/pull/3?x=1&y=2", true},
      {"https://github.com/o/r/pull/7 --new-window", false},
      {"https://github.com/o/r\n/pull/7", false},
      {"https://github.com/\x1b]0;title\x07", false},
      {"file:///etc/passwd", false},
      {"-https://github.com", false},
      {"github.com/o/r/pull/7", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::IsWebAddress(c.text), c.web);
  }
}

}  // namespace
