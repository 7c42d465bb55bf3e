// The terminal loop's shared part: key delivery, drawing and the terminal's escape sequences.
#include "platform/terminal_core.h"

#include "platform/env.h"

namespace platform {

bool DrawsInPlace(bool keysFromTerminal, bool outputToTerminal) {
  return (keysFromTerminal || outputToTerminal) && Getenv("TERM") != "dumb";
}

std::string TakeOverSequence(bool keysFromTerminal) {
  std::string sequence = "\x1b[?25l\x1b[?7l";
  if (keysFromTerminal) sequence += "\x1b[?2004h";
  return sequence;
}

std::string GiveBackSequence(bool keysFromTerminal) {
  // Undoes the modes in reverse order, the cursor shown last.
  return std::string(keysFromTerminal ? "\x1b[?2004l" : "") + "\x1b[?7h\x1b[?25h";
}

LoopCore::LoopCore(Model& model, std::function<bool(std::string_view)> write, std::function<std::string()> lastError,
                   bool control, bool stopKey)
    : model_(model), renderer_(std::move(write), control), lastError_(std::move(lastError)), stopKey_(stopKey) {
  // Init runs before any size is told, so height_ is still 0 here. A Quit now keeps the caller's
  // loop from starting, and Finish draws the one view.
  done_ = model_.Init() == LoopAction::Quit;
}

errors::Status LoopCore::Draw() {
  if (!renderer_.Draw(model_.ViewFor(height_))) return outputGone();
  return {};
}

int LoopCore::InputTimeoutMs() const {
  // The caller hands -1 to its wait as no limit. After a lone ESC byte it gets 100 ms instead,
  // then calls Flush.
  if (!decoder_.Pending()) return -1;
  return decoder_.InPaste() ? kPasteSilenceMs : kEscapeTimeoutMs;
}

void LoopCore::Feed(std::string_view bytes) { deliver(decoder_.Feed(bytes)); }

void LoopCore::Flush() { deliver(decoder_.Flush()); }

void LoopCore::deliver(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    // Checked before each key, since one Feed can complete several: those after a quit or a ctrl+z
    // are dropped, not kept for later.
    if (done_ || stopTyped_) return;
    // Raw mode turns the terminal's suspend key into a byte: it stops us as it would stop
    // any other program, and the model never sees it.
    if (stopKey_ && key == "ctrl+z") {
      stopTyped_ = true;
      return;
    }
    Event event;
    event.key = key;
    if (model_.Update(event) == LoopAction::Quit) done_ = true;
  }
}

void LoopCore::Resize(int width, int height) {
  // Stored before Update, so the next Draw already fits the new height.
  height_ = height;
  Event event;
  event.type = Event::Type::Resize;
  event.width = width;
  event.height = height;
  if (model_.Update(event) == LoopAction::Quit) done_ = true;
}

void LoopCore::Wake() {
  // A resize handled in the same round may have made the model quit already.
  if (done_) return;
  Event event;
  event.type = Event::Type::Wake;
  if (model_.Update(event) == LoopAction::Quit) done_ = true;
}

errors::Status LoopCore::ClearForStop() {
  if (!renderer_.Draw("")) return outputGone();
  return {};
}

errors::Status LoopCore::Fail(errors::Error error) {
  // Results are ignored: the error passed in is the one to report, even when the output is gone
  // too.
  renderer_.Draw("");
  renderer_.Finish();
  return error;
}

errors::Status LoopCore::Finish() {
  // Not done means input ended without a quit, and the empty view clears the drawing.
  if (!renderer_.Draw(done_ ? model_.ViewFor(height_) : "")) return outputGone();
  renderer_.Finish();
  return {};
}

// lastError_ reads the system's last error, so this must follow the failed draw directly.
errors::Error LoopCore::outputGone() const { return errors::Error("failed to draw: " + lastError_()); }

}  // namespace platform
