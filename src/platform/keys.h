// Names the keys in a stream of terminal input bytes: "up", "enter", "ctrl+c", "alt+k",
// printable characters as themselves, pasted text in square brackets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Turns input bytes into key names. Bytes may arrive in any pieces: an escape sequence
// or a character split across reads is kept until the rest comes.
class KeyDecoder {
 public:
  // Takes the next bytes; returns the keys they complete, in order. Unknown escape
  // sequences are dropped.
  std::vector<std::string> Feed(std::string_view bytes);
  // Whether bytes wait for more: an escape sequence, a character or a paste not yet complete.
  bool Pending() const { return !buf_.empty() || inPaste_; }
  // Whether a paste has begun and its end marker has not come yet.
  bool InPaste() const { return inPaste_; }
  // Settles what waits when no more bytes come in time, or at end of input: a lone ESC
  // is "esc", ESC and "[" is "alt+[", and a paste whose end marker never came ends as it
  // stands (what was held back as the possible start of that marker is read as keys).
  std::vector<std::string> Flush();

 private:
  void decode(std::vector<std::string>& keys, bool final);
  void endPaste(std::vector<std::string>& keys);

  std::string buf_;
  bool inPaste_ = false;
  std::string paste_;
};

}  // namespace platform
