// Draws the terminal loop's views inline, each new view over the lines of the one before.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

class Renderer {
 public:
  // `write` puts bytes on the output and says whether they all went. With `control`
  // off (no terminal anywhere, or a dumb one) views are written one after another
  // without cursor movement.
  Renderer(std::function<bool(std::string_view)> write, bool control)
      : write_(std::move(write)), control_(control) {}

  // False when the output is gone (a closed pipe, a hung-up terminal).
  bool Draw(const std::string& view);

  // Forgets what was drawn: the next view is drawn whole, from where the cursor is.
  void Restart();

  // Leaves a view that stays on screen, so what follows starts on a line of its own.
  void Finish();

 private:
  std::function<bool(std::string_view)> write_;
  bool control_;
  bool drawn_ = false;
  std::string last_;
  int lines_ = 0;          // lines the last view takes on screen
  bool openLine_ = false;  // without a terminal: the output ends inside a line
};

}  // namespace platform
