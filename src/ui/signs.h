// The sign that begins a message line (✓, ✗, ⚠️, 💡, 🚀 …), and leaving it out when the
// settings turn emoji off.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// Whether printed lines keep their leading sign: on until the settings say otherwise
// (ui.show_emoji). Set once, before anything is printed.
void SetShowEmoji(bool show);
bool ShowEmoji();

// Where a line's text begins: in front of it only blanks and colour sequences
// (ESC [ … m) may stand, which the leading sign comes after.
//
// The leading sign is one symbol at that place — a pictograph or emoji (U+1F000 to
// U+1FAFF), or a character of the blocks Arrows, Miscellaneous Technical, Geometric
// Shapes, Miscellaneous Symbols, Dingbats, and Miscellaneous Symbols and Arrows, or one
// of ℹ • – — together with the marks that belong to it (variation selectors, a keycap,
// skin tones, joined pictographs), when blanks follow it. Leaving it out removes the
// sign and every blank after it up to the text; the indentation and colours before it
// and everything after stay byte for byte. A symbol that no blank follows ("↑/↓") is
// text, not a sign.
//
// `text` with the leading sign of each of its lines left out. `inLead` says whether
// `text` continues a line that so far holds only blanks and colour sequences (true at
// the start of a line); it is updated for the text that follows, so a line printed in
// pieces is treated as one.
std::string WithoutLeadingSigns(std::string_view text, bool& inLead);

// `line` as it is shown: without its leading sign when emoji are off.
std::string Shown(std::string_view line);

}  // namespace ui
