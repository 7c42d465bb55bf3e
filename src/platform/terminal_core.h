// The part of the terminal loop every system shares: its timings, the escape sequences
// that take the terminal over and give it back, key delivery to the model, and the
// drawing up to the final view. Setting the terminal up, waiting for input and stopping
// the process are each system's own (terminal_posix.cpp, terminal_win32.cpp).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "errors/errors.h"
#include "platform/keys.h"
#include "platform/renderer.h"
#include "platform/terminal.h"

namespace platform {

// How long the bytes of one escape sequence may lie apart before a lone ESC counts as
// the Escape key.
constexpr int kEscapeTimeoutMs = 100;
// How long a paste may fall silent before it counts as ended though its end marker never
// came: longer than the gaps within one paste, short enough that keys soon work again.
constexpr int kPasteSilenceMs = 500;
// Input read before the view is drawn again, so a held key never starves drawing.
constexpr int kMaxReadsPerDraw = 4096;

// Whether views are drawn in place with cursor movement: only when a terminal shows the
// output, directly or through a pipe under the shell wrapper whose keys come from the
// terminal. A dumb terminal (an editor's shell buffer) shows the sequences as garbage.
bool DrawsInPlace(bool keysFromTerminal, bool outputToTerminal);

// Hidden cursor and no line wrapping (a long row must stay one line, or redrawing would
// miscount), and bracketed paste when the keys come from the terminal.
std::string TakeOverSequence(bool keysFromTerminal);
// Undoes TakeOverSequence.
std::string GiveBackSequence(bool keysFromTerminal);

class LoopCore {
 public:
  // `write` puts bytes on the output (see Renderer); `lastError` is the system's text for
  // the last failed call, for a write that failed. With `stopKey`, a ctrl+z is not the
  // model's: it asks to stop the process (see StopTyped).
  LoopCore(Model& model, std::function<bool(std::string_view)> write, std::function<std::string()> lastError,
           bool control, bool stopKey);

  // Whether the model asked to quit, from Init on.
  bool Done() const { return done_; }
  // Draws the model's view for the terminal's last known height; fails when the output is gone.
  errors::Status Draw();
  // How long to wait for more input before settling what the decoder holds: -1 for as
  // long as it takes, when nothing waits.
  int InputTimeoutMs() const;
  // Decodes input bytes and delivers the keys they complete.
  void Feed(std::string_view bytes);
  // Settles what waits (no more bytes came in time, or input ended) and delivers it.
  void Flush();
  // Tells the model the terminal's new size.
  void Resize(int width, int height);
  // Tells the model another thread has work for it.
  void Wake();
  // The terminal's last known height; 0 when unknown.
  int Height() const { return height_; }

  // Whether a ctrl+z was read and not yet acted on: no key after it is delivered until
  // ClearStop.
  bool StopTyped() const { return stopTyped_; }
  void ClearStop() { stopTyped_ = false; }
  // Clears the drawing while the process is stopped; fails when the output is gone.
  errors::Status ClearForStop();
  // Draws the next view whole, from where the cursor is (after a stop).
  void Restart() { renderer_.Restart(); }

  // Leaves the loop on an error, the drawing cleared first.
  errors::Status Fail(errors::Error error);
  // Leaves the loop: the final view replaces the drawing; at end of input without a
  // choice the drawing goes, as on a quit.
  errors::Status Finish();

 private:
  void deliver(const std::vector<std::string>& keys);
  errors::Error outputGone() const;

  Model& model_;
  Renderer renderer_;
  std::function<std::string()> lastError_;
  bool stopKey_;
  KeyDecoder decoder_;
  int height_ = 0;
  bool done_ = false;
  bool stopTyped_ = false;
};

}  // namespace platform
