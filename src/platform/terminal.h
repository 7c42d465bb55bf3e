// The terminal loop: runs a model through Init, Update and View, drawn inline.
#pragma once

#include <string>

#include "errors/errors.h"
#include "platform/wakeup.h"

namespace platform {

// What an update asks the terminal loop to do next: go on, or quit.
enum class LoopAction { None, Quit };

// An input event: a named key ("up", "enter", "ctrl+c", " ", "q", "alt+k", "[pasted]"),
// a change of the terminal's size (also told once at the start, when the size is known),
// or a wake-up: another thread has work for the model (see RunTerminalLoop).
struct Event {
  enum class Type { Key, Resize, Wake } type = Type::Key;
  std::string key;
  int width = 0;
  int height = 0;
};

class Model {
 public:
  virtual ~Model() = default;
  virtual LoopAction Init() = 0;
  virtual LoopAction Update(const Event& event) = 0;
  virtual std::string View() const = 0;
  // The view for a terminal this many rows high (0 when the height is unknown). A model
  // whose view can be taller than the terminal shows the part that matters instead.
  virtual std::string ViewFor(int /*height*/) const { return View(); }
};

// Runs the loop on `model` until an update returns LoopAction::Quit, end of input, or an
// error. Keys come from standard input (raw mode when it is a terminal; read as they
// come when it is not), drawing goes to standard output, inline below the current line.
// The final view replaces the drawing, so an empty one clears it. The terminal is
// restored on every way out; SIGINT, SIGTERM, SIGHUP and SIGQUIT end the loop with an
// error. SIGTSTP stops the process with the terminal restored; once continued, the loop
// takes the terminal again and draws the view anew. A ctrl+z typed on the terminal does
// the same for the whole process group, as it does for other programs, and never reaches
// the model; Windows has no job control, so there ctrl+z stays a key like any other.
// Fails when the terminal cannot be set up.
// With `wakeup`, the loop also waits for its notifies: each wait it ends delivers one
// Wake event (after clearing the notifies) and draws the view again, keys or not.
errors::Status RunTerminalLoop(Model& model, Wakeup* wakeup = nullptr);

// Whether RunTerminalLoop would draw its views in place here (a terminal shows them),
// rather than one after another.
bool TerminalLoopDrawsInPlace();

}  // namespace platform
