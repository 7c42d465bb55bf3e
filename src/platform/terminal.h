// The terminal loop: runs a model through Init, Update and View, drawn inline.
#pragma once

#include <string>

#include "errors/errors.h"

namespace platform {

// What an update asks the loop to do next.
enum class Command { None, Quit };

// An input event: a named key ("up", "enter", "ctrl+c", " ", "q", "alt+k", "[pasted]"),
// or a change of the terminal's size.
struct Event {
  enum class Type { Key, Resize } type = Type::Key;
  std::string key;
  int width = 0;
  int height = 0;
};

class Model {
 public:
  virtual ~Model() = default;
  virtual Command Init() = 0;
  virtual Command Update(const Event& event) = 0;
  virtual std::string View() const = 0;
};

// Runs the loop on `model` until an update returns Command::Quit, end of input, or an
// error. Keys come from standard input, drawing goes to standard output. The terminal
// is restored on every way out.
errors::Status RunProgram(Model& model);

}  // namespace platform
