// Recognising a line's leading sign and leaving it out.
#include "ui/signs.h"

#include <atomic>
#include <cstdint>

namespace ui {
namespace {

std::atomic<bool> gShowEmoji{true};

// The code point at `pos` and its length in bytes; length 0 for bytes that are no
// well-formed UTF-8 (which then are text, never a sign).
struct CodePoint {
  char32_t value = 0;
  size_t length = 0;
};

CodePoint decodeAt(std::string_view s, size_t pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(pos);
  size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) return {lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return {};
  }
  if (pos + length > s.size()) return {};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return {};
    value = (value << 6) | (byte(pos + i) & 0x3F);
  }
  return {value, length};
}

bool isSign(char32_t c) {
  return (c >= 0x1F000 && c <= 0x1FAFF) ||  // emoji and pictographs
         (c >= 0x2190 && c <= 0x21FF) ||    // arrows
         (c >= 0x2300 && c <= 0x23FF) ||    // miscellaneous technical (⏳)
         (c >= 0x25A0 && c <= 0x25FF) ||    // geometric shapes (● ○)
         (c >= 0x2600 && c <= 0x27BF) ||    // miscellaneous symbols and dingbats (⚠ ⚙ ✓ ✗ ✅)
         (c >= 0x2B00 && c <= 0x2BFF) ||    // miscellaneous symbols and arrows
         c == 0x2139 || c == 0x2022 || c == 0x2013;  // ℹ • –
}

// Marks that belong to the sign before them: variation selectors, the keycap, skin tones.
bool isSignMark(char32_t c) { return c == 0xFE0E || c == 0xFE0F || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF); }

constexpr char32_t kJoiner = 0x200D;

// The length of the sign with its marks and the blanks after it at `pos`, or 0 when no
// sign followed by a blank stands there.
size_t signLength(std::string_view s, size_t pos) {
  CodePoint first = decodeAt(s, pos);
  if (first.length == 0 || !isSign(first.value)) return 0;
  size_t end = pos + first.length;
  while (end < s.size()) {
    CodePoint next = decodeAt(s, end);
    if (next.length == 0) break;
    if (isSignMark(next.value)) {
      end += next.length;
      continue;
    }
    // A joined pictograph (👩‍💻) is one sign.
    if (next.value == kJoiner && end + next.length < s.size()) {
      CodePoint joined = decodeAt(s, end + next.length);
      if (joined.length != 0 && isSign(joined.value)) {
        end += next.length + joined.length;
        continue;
      }
    }
    break;
  }
  if (end >= s.size() || s[end] != ' ') return 0;
  while (end < s.size() && s[end] == ' ') ++end;
  return end - pos;
}

// The length of a colour sequence (ESC [ digits and ; m) at `pos`, or 0.
size_t colourLength(std::string_view s, size_t pos) {
  if (s[pos] != '\x1b' || pos + 1 >= s.size() || s[pos + 1] != '[') return 0;
  size_t end = pos + 2;
  while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == ';')) ++end;
  if (end >= s.size() || s[end] != 'm') return 0;
  return end + 1 - pos;
}

}  // namespace

void SetShowEmoji(bool show) { gShowEmoji = show; }
bool ShowEmoji() { return gShowEmoji; }

std::string WithoutLeadingSigns(std::string_view text, bool& inLead) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '\n') {
      out += '\n';
      ++pos;
      inLead = true;
      continue;
    }
    if (!inLead) {
      out += text[pos++];
      continue;
    }
    if (text[pos] == ' ') {
      out += text[pos++];
      continue;
    }
    if (size_t n = colourLength(text, pos); n > 0) {
      out.append(text.substr(pos, n));
      pos += n;
      continue;
    }
    // The line's text begins here: with its sign, or without one.
    pos += signLength(text, pos);
    inLead = false;
  }
  return out;
}

std::string Shown(std::string_view line) {
  if (ShowEmoji()) return std::string(line);
  bool inLead = true;
  return WithoutLeadingSigns(line, inLead);
}

}  // namespace ui
