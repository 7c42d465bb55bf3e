// Quoting of words in the parser's messages.
#include <fmt/core.h>

#include <utility>

#include "cli/parser.h"
#include "text/text.h"

namespace cli {

namespace {

// Letters, marks, numbers, punctuation, symbols and the ASCII blank print as they
// are; controls, other spaces, format characters and private use are escaped.
bool isPrintable(uint32_t r) {
  if (r < 0x20 || r == 0x7F) return false;
  if (r < 0x7F) return true;
  if (r <= 0x9F || r == 0xA0 || r == 0xAD) return false;
  if (r == 0x1680 || (r >= 0x2000 && r <= 0x200F) || (r >= 0x2028 && r <= 0x202F)) return false;
  if ((r >= 0x205F && r <= 0x206F) || r == 0x3000 || r == 0xFEFF) return false;
  if ((r >= 0xE000 && r <= 0xF8FF) || (r >= 0xFFF9 && r <= 0xFFFB) || r >= 0xF0000) return false;
  if ((r & 0xFFFE) == 0xFFFE) return false;  // the noncharacters U+xxFFFE and U+xxFFFF
  return true;
}

void appendRune(std::string& out, uint32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

void appendEscaped(std::string& out, uint32_t r, char quote) {
  if (r == static_cast<uint32_t>(quote) || r == '\\') {
    out += '\\';
    out += static_cast<char>(r);
    return;
  }
  if (isPrintable(r)) {
    appendRune(out, r);
    return;
  }
  constexpr std::pair<uint32_t, std::string_view> kEscapes[] = {
      {'\a', "\\a"}, {'\b', "\\b"}, {'\f', "\\f"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}, {'\v', "\\v"},
  };
  for (const auto& [rune, escape] : kEscapes) {
    if (r == rune) {
      out += escape;
      return;
    }
  }
  if (r < 0x20 || r == 0x7F) {
    out += fmt::format("\\x{:02x}", r);
  } else if (r < 0x10000) {
    out += fmt::format("\\u{:04x}", r);
  } else {
    out += fmt::format("\\U{:08x}", r);
  }
}

bool canBackQuote(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    uint32_t r = text::DecodeRune(text, i, length);
    if (r == text::kInvalidRune || r == '`' || r == 0xFEFF || (r < 0x20 && r != '\t') || r == 0x7F) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string QuoteString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    uint32_t r = text::DecodeRune(text, i, length);
    if (r == text::kInvalidRune) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
    } else {
      appendEscaped(out, r, '"');
    }
    i += length;
  }
  out += '"';
  return out;
}

std::string QuoteRune(uint32_t rune) {
  std::string out = "'";
  appendEscaped(out, rune, '\'');
  out += '\'';
  return out;
}

std::string BackQuoteList(const std::vector<std::string>& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += canBackQuote(words[i]) ? "`" + words[i] + "`" : QuoteString(words[i]);
  }
  out += ']';
  return out;
}

}  // namespace cli
