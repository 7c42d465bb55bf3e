// Slugs from descriptions and branch names.
#include "utils/slugify.h"

#include <gtest/gtest.h>

namespace {

TEST(Slugify, Cases) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"Add login page", "add-login-page"},
      {"Fix login #123!", "fix-login-123"},
      {"  --Hello__World--  ", "hello-world"},
      {"feature/login-page", "feature-login-page"},
      {"a - b -- c", "a-b-c"},
      {"already-a-slug", "already-a-slug"},
      {"MiXeD CaSe 42", "mixed-case-42"},
      {"", ""},
      {"!@#$%^&*()", ""},
      {"---", ""},
      {"tab\tnew\nline\r", "tab-new-line"},
      // Accented letters and other scripts are outside a-z.
      {"Über Café", "ber-caf"},
      {"naïve résumé", "na-ve-r-sum"},
      {"日本語 text", "text"},
      {"emoji 🚀 launch", "emoji-launch"},
      // The two characters outside ASCII that lower-case into a-z.
      {"\xC4\xB0stanbul", "istanbul"},         // capital I with a dot above
      {"5 \xE2\x84\xAA", "5-k"},               // Kelvin sign
      {"\xE2\x84\xAA\xC4\xB0", "ki"},
      // Invalid UTF-8 is outside a-z, byte by byte, and never swallows what follows.
      {"a\xFF" "b", "a-b"},
      {"a\xC4" "b", "a-b"},
      {"\xE2\x84" "k", "k"},
      {"\xC0\xAF" "x", "x"},                   // overlong "/"
      {"\xED\xA0\x80" "x", "x"},               // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(utils::Slugify(c.in), c.want);
  }
}

}  // namespace
