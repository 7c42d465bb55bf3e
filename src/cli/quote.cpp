// Quoting of words in the parser's messages.
#include <fmt/core.h>

#include <utility>

#include "cli/parser.h"

namespace cli {

// Decodes the UTF-8 character that starts at text[i]; i must be inside the text. On kInvalidRune
// length stays 1, so a caller that steps by length still advances and tries again at the very next
// byte.
uint32_t DecodeRune(std::string_view text, size_t i, size_t& length) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  length = 1;
  if (lead < 0x80) return lead;
  size_t need = 0;
  uint32_t rune = 0;
  uint32_t minimum = 0;
  // The lead byte's high bits give the number of continuation bytes, its low bits the top of the
  // rune. For 0xC3 0xA9, rune starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    need = 1, rune = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 2, rune = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 3, rune = lead & 0x07, minimum = 0x10000;
  } else {
    return kInvalidRune;
  }
  // A sequence cut off by the end of the text is invalid; the loop below relies on this to stay in
  // bounds.
  if (i + need >= text.size()) return kInvalidRune;
  for (size_t k = 1; k <= need; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return kInvalidRune;
    rune = (rune << 6) | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms (0xC0 0x80 would give 0, below the minimum 0x80), values past Unicode's
  // end and UTF-16 surrogates.
  if (rune < minimum || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return kInvalidRune;
  length = need + 1;
  return rune;
}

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

// The quote and the backslash are printable, so they must be handled before isPrintable. Only the
// enclosing quote is escaped: a ' inside a double-quoted text stays bare.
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

// Nothing can be escaped between back-quotes, so one unsuitable character rules out the whole
// word. Tabs are allowed, line breaks are not.
bool canBackQuote(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    uint32_t r = DecodeRune(text, i, length);
    if (r == kInvalidRune || r == '`' || r == 0xFEFF || (r < 0x20 && r != '\t') || r == 0x7F) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string QuoteString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    uint32_t r = DecodeRune(text, i, length);
    if (r == kInvalidRune) {
      // Shows just the byte at i, since length is 1 here; the bytes after it are decoded afresh.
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
