// Rendered styles: which colour depth the environment allows, and the bytes for each.
#include "ui/style.h"

#include <gtest/gtest.h>

namespace {

using ui::ColorProfile;

// Many cases start from a 256-colour terminal and change one or two variables, so a failing row
// points at the variable that decided it. Rows with two variables fix which one wins.
TEST(StyleProfile, DecisionTable) {
  struct Case {
    const char* name;
    ui::StyleEnv env;
    ColorProfile want;
  };
  // COLORTERM defaults to empty, so most cases are decided by TERM alone.
  auto tty = [](std::string term, std::string colorTerm = "") {
    ui::StyleEnv e;
    e.isTerminal = true;
    e.term = std::move(term);
    e.colorTerm = std::move(colorTerm);
    return e;
  };
  // Takes the environment by value and returns the changed copy. The parameter is a plain function
  // pointer, so the lambdas passed in can capture nothing.
  auto with = [](ui::StyleEnv e, void (*set)(ui::StyleEnv&)) {
    set(e);
    return e;
  };
  const Case cases[] = {
      {"256-colour terminal", tty("xterm-256color"), ColorProfile::Ansi256},
      {"screen with a palette", tty("screen-256color"), ColorProfile::Ansi256},
      {"true colour from COLORTERM", tty("xterm", "truecolor"), ColorProfile::Ansi256},
      {"24bit from COLORTERM", tty("xterm", "24bit"), ColorProfile::Ansi256},
      {"kitty", tty("xterm-kitty"), ColorProfile::Ansi256},
      {"plain xterm", tty("xterm"), ColorProfile::Ansi16},
      {"linux console", tty("linux"), ColorProfile::Ansi16},
      {"screen", tty("screen"), ColorProfile::Ansi16},
      {"xterm-color", tty("xterm-color"), ColorProfile::Ansi16},
      {"dumb", tty("dumb"), ColorProfile::None},
      {"dumb wins over an inherited COLORTERM", tty("dumb", "truecolor"), ColorProfile::None},
      {"no TERM", tty(""), ColorProfile::None},
      {"unknown terminal", tty("vt100"), ColorProfile::None},
      {"NO_COLOR", with(tty("xterm-256color"), [](ui::StyleEnv& e) { e.noColor = "1"; }), ColorProfile::None},
      {"empty NO_COLOR", with(tty("xterm-256color"), [](ui::StyleEnv& e) { e.noColor = ""; }), ColorProfile::Ansi256},
      {"NO_COLOR beats CLICOLOR_FORCE",
       with(tty("xterm-256color"),
            [](ui::StyleEnv& e) {
              // Both set: the refusal must win over the force.
              e.noColor = "1";
              e.cliColorForce = "1";
            }),
       ColorProfile::None},
      {"CLICOLOR=0", with(tty("xterm-256color"), [](ui::StyleEnv& e) { e.cliColor = "0"; }), ColorProfile::None},
      {"CLICOLOR=0, CLICOLOR_FORCE=0",
       with(tty("xterm-256color"),
            [](ui::StyleEnv& e) {
              // A force of "0" counts as no force, so CLICOLOR=0 still turns colours off.
              e.cliColor = "0";
              e.cliColorForce = "0";
            }),
       ColorProfile::None},
      {"CLICOLOR=0 overridden by CLICOLOR_FORCE",
       with(tty("xterm-256color"),
            [](ui::StyleEnv& e) {
              // On a terminal the force only lifts the refusal; the depth still comes from TERM,
              // hence 256 colours here.
              e.cliColor = "0";
              e.cliColorForce = "1";
            }),
       ColorProfile::Ansi256},
      {"CLICOLOR=1 changes nothing", with(tty("xterm-256color"), [](ui::StyleEnv& e) { e.cliColor = "1"; }),
       ColorProfile::Ansi256},
      {"pipe", with(tty("xterm-256color"), [](ui::StyleEnv& e) { e.isTerminal = false; }), ColorProfile::None},
      {"pipe, CLICOLOR_FORCE=0",
       with(tty("xterm-256color"),
            [](ui::StyleEnv& e) {
              // With the force at "0" a pipe stays plain, as it does with no force set.
              e.isTerminal = false;
              e.cliColorForce = "0";
            }),
       ColorProfile::None},
      {"pipe, forced: basic colours",
       with(tty("xterm-256color"),
            [](ui::StyleEnv& e) {
              // A value other than "1" forces too. Away from a terminal the result is the basic 16
              // colours, although TERM names 256.
              e.isTerminal = false;
              e.cliColorForce = "yes";
            }),
       ColorProfile::Ansi16},
      {"CI", with(tty("xterm-256color"), [](ui::StyleEnv& e) { e.ci = "true"; }), ColorProfile::None},
      {"CI, forced: basic colours",
       with(tty("xterm-256color"),
            [](ui::StyleEnv& e) {
              // CI alone gives no styles even on a terminal; forced, it gets basic colours just as
              // a pipe does.
              e.ci = "true";
              e.cliColorForce = "1";
            }),
       ColorProfile::Ansi16},
      {"dumb, forced: basic colours", with(tty("dumb"), [](ui::StyleEnv& e) { e.cliColorForce = "1"; }),
       ColorProfile::Ansi16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::StyleProfileFor(c.env), c.want);
  }
}

TEST(StyleRender, TitleStyleBytesAtEachDepth) {
  // The trailing blank lies inside the style, before the reset, so a prompt's text is passed
  // through whole.
  EXPECT_EQ(ui::TitleStyle.Render("Pick one ", ColorProfile::Ansi256), "\x1b[1;38;5;205mPick one \x1b[0m");
  // The 16-colour form goes through the nearest basic colour: 205 becomes 35, magenta, and bold
  // stays a separate attribute.
  EXPECT_EQ(ui::TitleStyle.Render("Pick one ", ColorProfile::Ansi16), "\x1b[1;35mPick one \x1b[0m");
  EXPECT_EQ(ui::TitleStyle.Render("Pick one ", ColorProfile::None), "Pick one ");
  // The second field is bold; without it the 1 and its semicolon are left out.
  EXPECT_EQ((ui::Style{241, false}).Render("dim", ColorProfile::Ansi256), "\x1b[38;5;241mdim\x1b[0m");
  // Colour -1 means none, which leaves bold as the only attribute.
  EXPECT_EQ((ui::Style{-1, true}).Render("bold", ColorProfile::Ansi16), "\x1b[1mbold\x1b[0m");
  // A style with nothing set writes no escapes, not even a reset, whatever the depth.
  EXPECT_EQ((ui::Style{}).Render("as is", ColorProfile::Ansi256), "as is");
}

// The result is the foreground code itself: 30 to 37 for colours 0 to 7, 90 to 97 for 8 to 15, so
// 8 gives 90. From 16 on the palette is a 6x6x6 cube: 202 - 16 = 186 = 5*36 + 1*6 + 0, full red
// with a little green and no blue, hence 91. 241 lies on the grey ramp that starts at 232.
TEST(StyleRender, NearestBasicColour) {
  struct Case {
    int color256;
    int basic;
  };
  const Case cases[] = {
      {0, 30},   {1, 31},  {7, 37},  {8, 90},   {15, 97},  // the basic ones map to themselves
      {205, 35},                                           // hot pink: magenta
      {202, 91},                                           // orange: bright red
      {241, 90},                                           // dark grey: bright black
      {196, 91}, {46, 92}, {21, 34}, {231, 97}, {16, 30},  // pure red, green, blue, white, black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color256);
    EXPECT_EQ(ui::NearestBasicColor(c.color256), c.basic);
  }
}

}  // namespace
