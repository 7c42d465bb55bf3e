// Control characters written out visibly.
#include "ui/visible.h"

#include <fmt/core.h>

#include "text/text.h"

namespace ui {

std::string Visible(std::string_view text, Breaks breaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    uint32_t rune = text::DecodeRune(text, i, length);
    const auto byte = static_cast<unsigned char>(text[i]);
    if (rune == text::kInvalidRune) {
      if (byte >= 0x80 && byte <= 0x9F) {
        out += fmt::format("\\x{:02x}", byte);
      } else {
        out += static_cast<char>(byte);
      }
    } else if (rune == 0x1B) {
      out += "\\e";
    } else if (breaks == Breaks::Keep && (rune == '\n' || rune == '\t' || text.substr(i, 2) == "\r\n")) {
      // A carriage return only ends a line here (Windows' line ends); alone, it could
      // write over what the line showed.
      out += static_cast<char>(rune);
    } else if (rune < 0x20 || rune == 0x7F) {
      out += fmt::format("\\x{:02x}", rune);
    } else if (rune >= 0x80 && rune <= 0x9F) {
      out += fmt::format("\\u{:04x}", rune);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace ui
