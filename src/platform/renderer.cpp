// Inline drawing of the terminal loop's views.
#include "platform/renderer.h"

#include <fmt/format.h>

namespace platform {

bool Renderer::Draw(const std::string& view) {
  if (drawn_ && view == last_) return true;
  std::string out;
  if (control_) {
    // Back to the first line of the last view, then overwrite line by line.
    out += '\r';
    if (lines_ > 1) out += fmt::format("\x1b[{}A", lines_ - 1);
    lines_ = 0;
    if (!view.empty()) {
      size_t start = 0;
      for (;;) {
        size_t nl = view.find('\n', start);
        out.append(view, start, nl == std::string::npos ? std::string::npos : nl - start);
        out += "\x1b[K";
        ++lines_;
        if (nl == std::string::npos) break;
        out += "\r\n";
        start = nl + 1;
      }
    }
    out += "\x1b[J";
  } else if (!view.empty()) {
    // No terminal anywhere: each view in turn, without cursor movement.
    if (openLine_) out += '\n';
    out += view;
    openLine_ = view.back() != '\n';
  }
  drawn_ = true;
  last_ = view;
  return write_(out);
}

void Renderer::Restart() {
  drawn_ = false;
  last_.clear();
  lines_ = 0;
  openLine_ = false;
}

void Renderer::Finish() {
  if (control_ ? lines_ > 0 : openLine_) write_(control_ ? "\r\n" : "\n");
}

}  // namespace platform
