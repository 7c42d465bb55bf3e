// Rendered text styles: bold and 256-colour foregrounds, reduced to what the terminal shows.
#pragma once

#include <string>
#include <string_view>

namespace ui {

enum class ColorProfile {
  None,     // styling off: text comes back unchanged
  Ansi16,   // the 16 basic colours
  Ansi256,  // the 256-colour palette (also used on true-colour terminals)
};

// Environment facts that decide the styling profile.
struct StyleEnv {
  bool isTerminal = false;    // the text goes to a terminal
  bool vtConsole = false;     // a Windows console reading escape sequences: 256 colours, no TERM
  std::string noColor;        // NO_COLOR
  std::string cliColor;       // CLICOLOR
  std::string cliColorForce;  // CLICOLOR_FORCE
  std::string ci;             // CI
  std::string term;           // TERM
  std::string colorTerm;      // COLORTERM
};
ColorProfile StyleProfileFor(const StyleEnv& env);
// The profile of standard output, where the terminal loop draws: decided once, from the
// real environment and standard output, on first use. Printed text follows its own sink
// (Sink::Profile in ui/sink.h).
ColorProfile StyleProfile();

// The basic colour code (30-37, 90-97) nearest to a 256-palette colour.
int NearestBasicColor(int color256);

struct Style {
  int foreground = -1;  // 256-palette index, or -1 for none
  bool bold = false;

  std::string Render(std::string_view text, ColorProfile profile) const;
};

// The create command's question and the selector's heading.
inline constexpr Style TitleStyle{205, true};

}  // namespace ui
