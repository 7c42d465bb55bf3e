// Key naming: control bytes, UTF-8 characters, CSI and SS3 sequences, Alt and paste.
#include "platform/keys.h"

namespace platform {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kCtrlC = '\x03';
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

struct Parsed {
  bool complete = false;  // false: more bytes are needed to tell
  size_t consumed = 0;
  std::string name;  // empty: nothing to deliver (an unknown sequence)
  bool pasteStart = false;
};

Parsed incomplete() { return {}; }
Parsed done(size_t consumed, std::string name) { return {true, consumed, std::move(name), false}; }

// "ctrl+", "alt+" and "shift+" from the xterm modifier parameter (1 + a bit set).
std::string modifierPrefix(int modifier) {
  int bits = modifier - 1;
  std::string prefix;
  if (bits & 4) prefix += "ctrl+";
  if (bits & 2) prefix += "alt+";
  if (bits & 1) prefix += "shift+";
  return prefix;
}

std::string finalKeyName(char final) {
  switch (final) {
    case 'A':
      return "up";
    case 'B':
      return "down";
    case 'C':
      return "right";
    case 'D':
      return "left";
    case 'H':
      return "home";
    case 'F':
      return "end";
    case 'P':
      return "f1";
    case 'Q':
      return "f2";
    case 'R':
      return "f3";
    case 'S':
      return "f4";
    default:
      return "";
  }
}

std::string tildeKeyName(int number) {
  switch (number) {
    case 1:
    case 7:
      return "home";
    case 2:
      return "insert";
    case 3:
      return "delete";
    case 4:
    case 8:
      return "end";
    case 5:
      return "pgup";
    case 6:
      return "pgdown";
    case 11:
      return "f1";
    case 12:
      return "f2";
    case 13:
      return "f3";
    case 14:
      return "f4";
    case 15:
      return "f5";
    case 17:
      return "f6";
    case 18:
      return "f7";
    case 19:
      return "f8";
    case 20:
      return "f9";
    case 21:
      return "f10";
    case 23:
      return "f11";
    case 24:
      return "f12";
    default:
      return "";
  }
}

// Decimal parameters separated by ";"; an empty or odd one reads as 0.
std::vector<int> csiParams(std::string_view params) {
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      if (value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      out.push_back(value);
      value = 0;
      any = false;
    } else {
      return {};  // private markers ("?", "<", ...): mouse and other reports
    }
  }
  if (any || !out.empty()) out.push_back(value);
  return out;
}

// ESC "[" params final: the whole sequence is in `s`, `end` indexes the final byte.
std::string csiName(std::string_view params, char final) {
  std::vector<int> p = csiParams(params);
  if (final == '~') {
    if (p.empty()) return "";
    std::string name = tildeKeyName(p[0]);
    if (name.empty()) return "";
    return (p.size() > 1 ? modifierPrefix(p[1]) : "") + name;
  }
  if (final == 'Z') return "shift+tab";
  std::string name = finalKeyName(final);
  if (name.empty()) return "";
  return (p.size() > 1 ? modifierPrefix(p[1]) : "") + name;
}

// The length of a UTF-8 character from its first byte; 0 for a byte that cannot start one.
size_t utf8Length(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 0;
}

Parsed parseOne(std::string_view s, bool allowAlt, bool final);

Parsed parseEscape(std::string_view s, bool allowAlt, bool final) {
  if (s.size() == 1) return final ? done(1, "esc") : incomplete();
  if (s[1] == '[') {
    // CSI: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte 0x40-0x7E.
    for (size_t i = 2; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0x40 && c <= 0x7E) {
        std::string_view seq = s.substr(0, i + 1);
        if (seq == kPasteStart) return {true, i + 1, "", true};
        return done(i + 1, csiName(s.substr(2, i - 2), static_cast<char>(c)));
      }
      if (c < 0x20 || c > 0x3F) return done(2, "alt+[");  // not a sequence after all
    }
    return final ? done(2, "alt+[") : incomplete();
  }
  if (s[1] == 'O') {
    // SS3: application-mode arrows and F1-F4.
    if (s.size() == 2) return final ? done(2, "alt+O") : incomplete();
    std::string name = finalKeyName(s[2]);
    return done(3, name);
  }
  if (!allowAlt) return done(1, "esc");
  // ESC before a key is that key pressed with Alt.
  Parsed inner = parseOne(s.substr(1), false, final);
  if (!inner.complete) return incomplete();
  if (inner.name.empty()) return done(1 + inner.consumed, "");
  return done(1 + inner.consumed, "alt+" + inner.name);
}

Parsed parseOne(std::string_view s, bool allowAlt, bool final) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == kEsc) return parseEscape(s, allowAlt, final);
  switch (c) {
    case '\r':
    case '\n':
      return done(1, "enter");
    case '\t':
      return done(1, "tab");
    case 0x7f:
    case 0x08:
      return done(1, "backspace");
    case 0x00:
      return done(1, "ctrl+@");
    case 0x1c:
      return done(1, "ctrl+\\");
    case 0x1d:
      return done(1, "ctrl+]");
    case 0x1e:
      return done(1, "ctrl+^");
    case 0x1f:
      return done(1, "ctrl+_");
    default:
      break;
  }
  if (c < 0x20) return done(1, std::string("ctrl+") + static_cast<char>('a' + c - 1));
  size_t len = utf8Length(c);
  if (len == 0) return done(1, "");  // a stray continuation byte
  if (s.size() < len) return final ? done(s.size(), "") : incomplete();
  for (size_t i = 1; i < len; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return done(1, "");  // broken character
  }
  return done(len, std::string(s.substr(0, len)));
}

}  // namespace

void KeyDecoder::endPaste(std::vector<std::string>& keys) {
  keys.push_back("[" + paste_ + "]");
  paste_.clear();
  inPaste_ = false;
}

void KeyDecoder::decode(std::vector<std::string>& keys, bool final) {
  size_t pos = 0;
  while (pos < buf_.size()) {
    std::string_view rest = std::string_view(buf_).substr(pos);
    if (inPaste_) {
      size_t end = rest.find(kPasteEnd);
      // A paste whose end marker is lost would take every key after it; ctrl+c ends it,
      // so the way out always works. The ctrl+c itself is read as a key.
      size_t interrupt = rest.find(kCtrlC);
      if (interrupt != std::string_view::npos && interrupt < end) {
        paste_.append(rest.substr(0, interrupt));
        endPaste(keys);
        pos += interrupt;
        continue;
      }
      if (end != std::string_view::npos) {
        paste_.append(rest.substr(0, end));
        endPaste(keys);
        pos += end + kPasteEnd.size();
        continue;
      }
      // Keep a tail that may be the start of the end marker.
      size_t keep = 0;
      for (size_t n = std::min(rest.size(), kPasteEnd.size() - 1); n > 0; --n) {
        if (kPasteEnd.substr(0, n) == rest.substr(rest.size() - n)) {
          keep = n;
          break;
        }
      }
      paste_.append(rest.substr(0, rest.size() - keep));
      pos += rest.size() - keep;
      break;
    }
    Parsed p = parseOne(rest, true, final);
    if (!p.complete) break;
    pos += p.consumed;
    if (p.pasteStart) {
      inPaste_ = true;
    } else if (!p.name.empty()) {
      keys.push_back(std::move(p.name));
    }
  }
  buf_.erase(0, pos);
}

std::vector<std::string> KeyDecoder::Feed(std::string_view bytes) {
  buf_.append(bytes);
  std::vector<std::string> keys;
  decode(keys, false);
  return keys;
}

std::vector<std::string> KeyDecoder::Flush() {
  std::vector<std::string> keys;
  if (inPaste_) endPaste(keys);
  decode(keys, true);
  return keys;
}

}  // namespace platform
