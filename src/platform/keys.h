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
  // Whether what waits is only an escape sequence or a character (no paste), so that a
  // short silence settles it.
  bool WaitsForTimeout() const { return !buf_.empty() && !inPaste_; }
  // Settles what waits when no more bytes come in time, or at end of input: a lone ESC
  // is "esc", ESC and "[" is "alt+[", and a paste cut short is delivered as it stands.
  std::vector<std::string> Flush(bool endOfInput);

 private:
  void decode(std::vector<std::string>& keys, bool final);

  std::string buf_;
  bool inPaste_ = false;
  std::string paste_;
};

}  // namespace platform
