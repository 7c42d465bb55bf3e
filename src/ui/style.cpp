// Styled text: which profile the environment allows, and the bytes for each.
#include "ui/style.h"

#include <array>
#include <climits>

#include "ui/sink.h"

namespace ui {

namespace {

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// What the terminal itself can show, from what it advertises. Styles only use the
// 256-colour palette, so a true-colour terminal counts as a 256-colour one.
ColorProfile terminalProfile(const StyleEnv& env) {
  // A dumb terminal shows escape sequences as text, whatever an inherited COLORTERM says.
  if (env.term == "dumb") return ColorProfile::None;
  // The Windows console sets no TERM; once it reads escape sequences it shows every
  // colour of the palette.
  if (env.vtConsole) return ColorProfile::Ansi256;
  // COLORTERM is set by terminals that do more than their TERM entry says.
  if (env.colorTerm == "truecolor" || env.colorTerm == "24bit" || env.colorTerm == "yes" || env.colorTerm == "true") {
    return ColorProfile::Ansi256;
  }
  if (contains(env.term, "256color") || contains(env.term, "direct") || env.term == "xterm-kitty" ||
      env.term == "xterm-ghostty" || env.term == "wezterm" || env.term == "alacritty" || env.term == "foot") {
    return ColorProfile::Ansi256;
  }
  // Entries with colour but no palette: "xterm", "linux", "screen", "xterm-color", "ansi"...
  for (std::string_view basic :
       {"color", "ansi", "xterm", "linux", "screen", "tmux", "rxvt", "cygwin", "putty", "konsole"}) {
    if (contains(env.term, basic)) return ColorProfile::Ansi16;
  }
  // An empty TERM or a terminal we know nothing about: no colour.
  return ColorProfile::None;
}

struct Rgb {
  int r, g, b;
};

Rgb paletteRgb(int n) {
  static const std::array<Rgb, 16> kBasic{{{0, 0, 0},
                                           {205, 0, 0},
                                           {0, 205, 0},
                                           {205, 205, 0},
                                           {0, 0, 238},
                                           {205, 0, 205},
                                           {0, 205, 205},
                                           {229, 229, 229},
                                           {127, 127, 127},
                                           {255, 0, 0},
                                           {0, 255, 0},
                                           {255, 255, 0},
                                           {92, 92, 255},
                                           {255, 0, 255},
                                           {0, 255, 255},
                                           {255, 255, 255}}};
  if (n < 16) return kBasic[static_cast<size_t>(n)];
  if (n < 232) {
    static const std::array<int, 6> kLevels{0, 95, 135, 175, 215, 255};
    int i = n - 16;
    return {kLevels[static_cast<size_t>(i / 36)], kLevels[static_cast<size_t>(i / 6 % 6)],
            kLevels[static_cast<size_t>(i % 6)]};
  }
  int v = 8 + (n - 232) * 10;
  return {v, v, v};
}

}  // namespace

ColorProfile StyleProfileFor(const StyleEnv& env) {
  // NO_COLOR switches styling off whatever else is set.
  if (!env.noColor.empty()) return ColorProfile::None;
  bool forced = !env.cliColorForce.empty() && env.cliColorForce != "0";
  // CLICOLOR=0 asks for no colour unless CLICOLOR_FORCE overrides it.
  if (env.cliColor == "0" && !forced) return ColorProfile::None;
  // Pipes, files and CI logs get plain text, unless colour is forced: then the basic 16.
  if (!env.isTerminal || !env.ci.empty()) return forced ? ColorProfile::Ansi16 : ColorProfile::None;
  ColorProfile p = terminalProfile(env);
  if (p == ColorProfile::None && forced) return ColorProfile::Ansi16;
  return p;
}

ColorProfile StyleProfile() { return StandardOutput().Profile(); }

int NearestBasicColor(int color256) {
  if (color256 < 8) return 30 + color256;
  if (color256 < 16) return 90 + color256 - 8;
  Rgb c = paletteRgb(color256);
  int best = 0;
  int bestDistance = INT_MAX;
  for (int i = 0; i < 16; ++i) {
    Rgb p = paletteRgb(i);
    int d = (c.r - p.r) * (c.r - p.r) + (c.g - p.g) * (c.g - p.g) + (c.b - p.b) * (c.b - p.b);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best < 8 ? 30 + best : 90 + best - 8;
}

std::string Style::Render(std::string_view text, ColorProfile profile) const {
  if (profile == ColorProfile::None || (foreground < 0 && !bold)) return std::string(text);
  std::string seq = "\x1b[";
  if (bold) seq += "1";
  if (foreground >= 0) {
    if (bold) seq += ';';
    seq += profile == ColorProfile::Ansi256 ? "38;5;" + std::to_string(foreground)
                                            : std::to_string(NearestBasicColor(foreground));
  }
  seq += 'm';
  return seq + std::string(text) + "\x1b[0m";
}

}  // namespace ui
