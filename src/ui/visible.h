// Control characters written out visibly, so that names, paths and settings shown to a
// person can never steer the terminal (retitle it, clear it, ring it).
#pragma once

#include <string>
#include <string_view>

namespace ui {

// Whether the line feeds and tabs of a text are its layout (a message of several lines)
// or part of a value that must stay on one line (a row of the selector).
enum class Breaks { Keep, Escape };

// `text` as it is shown to a person, each control character written out:
//   ESC                                         \e
//   any other of U+0000 to U+001F, and DEL      \x and two lowercase hex digits (BEL: \x07)
//   the C1 controls U+0080 to U+009F            \u0080 to \u009f
//   a byte 0x80 to 0x9F outside valid UTF-8     \x80 to \x9f (8-bit terminals obey it as C1)
// With Breaks::Keep, line feeds, tabs and the carriage return of a CR LF line end stay as
// they are. Everything else is unchanged, backslashes included (a Windows path reads as
// it always did).
std::string Visible(std::string_view text, Breaks breaks = Breaks::Keep);

}  // namespace ui
