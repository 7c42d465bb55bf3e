// The printing helpers' sinks: output caught in process, colours decided by the sink's
// destination, and the sinks a guard sets put back when it goes.
#include "ui/sink.h"

#include <gtest/gtest.h>

#include "ui/console.h"
#include "ui/signs.h"

namespace {

ui::StyleEnv terminal(std::string term) {
  ui::StyleEnv env;
  env.isTerminal = true;
  env.term = std::move(term);
  return env;
}

ui::StyleEnv with(ui::StyleEnv env, std::string ui::StyleEnv::*field, std::string value) {
  env.*field = std::move(value);
  return env;
}

// A failure with a name that would steer the terminal, the create command's question,
// and a value printed alone for a script.
void printSome() {
  ui::Errorf("✗ Failed: {}", "x\x1b");
  ui::Styled(ui::TitleStyle, "🚀 Name? ");
  ui::PlainLine();
  ui::ValueLine("/tmp/a\x07");
}

TEST(Sink, HelpersFollowTheSinksDestination) {
  struct Case {
    const char* name;
    ui::StyleEnv env;
    std::string want;
  };
  const Case cases[] = {
      {"a pipe", {}, "✗ Failed: x\\e\n🚀 Name? \n/tmp/a\x07\n"},
      {"a terminal", terminal("xterm-256color"),
       "\x1b[31m✗ Failed: x\\e\n\x1b[0m\x1b[1;38;5;205m🚀 Name? \x1b[0m\n/tmp/a\\x07\n"},
      {"a 16-colour terminal", terminal("xterm"),
       "\x1b[31m✗ Failed: x\\e\n\x1b[0m\x1b[1;35m🚀 Name? \x1b[0m\n/tmp/a\\x07\n"},
      {"NO_COLOR on a terminal", with(terminal("xterm-256color"), &ui::StyleEnv::noColor, "1"),
       "✗ Failed: x\\e\n🚀 Name? \n/tmp/a\\x07\n"},
      {"CI on a terminal: colours without styles", with(terminal("xterm-256color"), &ui::StyleEnv::ci, "true"),
       "\x1b[31m✗ Failed: x\\e\n\x1b[0m🚀 Name? \n/tmp/a\\x07\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::StringSink sink(c.env);
    {
      ui::ScopedSink guard(sink);
      printSome();
    }
    ui::ForgetReportedFailure();
    EXPECT_EQ(sink.Text(), c.want);
  }
}

// Messages and warnings each go to their own sink; an inner guard that sets only the
// messages' sink leaves the warnings where the outer one put them, and each guard puts
// back what was there before it.
TEST(Sink, GuardsNestAndRestore) {
  ui::StringSink outer;
  ui::StringSink outerErr;
  ui::StringSink inner;
  {
    ui::ScopedSink a(outer, outerErr);
    ui::Info("1 outer");
    {
      ui::ScopedSink b(inner);
      ui::Info("2 inner");
      ui::ErrorStreamLine("3 warning");
    }
    ui::Info("4 outer again");
  }
  EXPECT_EQ(&ui::OutputSink(), &ui::StandardOutput());
  EXPECT_EQ(&ui::ErrorSink(), &ui::StandardError());
  EXPECT_EQ(outer.Text(), "1 outer\n4 outer again\n");
  EXPECT_EQ(inner.Text(), "2 inner\n");
  EXPECT_EQ(outerErr.Text(), "3 warning\n");
}

// Without emoji a line's sign goes even when the line is printed in pieces; each sink
// keeps its own place in its line.
TEST(Sink, EachSinkTracksItsOwnLine) {
  ui::StringSink out;
  ui::StringSink err;
  ui::SetShowEmoji(false);
  {
    ui::ScopedSink guard(out, err);
    ui::Plain("  ");
    ui::ErrorStreamLine("⚠️  careful");
    ui::Plain("✓ done\n");
  }
  ui::SetShowEmoji(true);
  EXPECT_EQ(out.Text(), "  done\n");
  EXPECT_EQ(err.Text(), "careful\n");
}

}  // namespace
