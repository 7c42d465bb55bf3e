// The manual page, written in roff from the command tree that --help describes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command.h"

namespace cli {

// A section of the page after the commands. Text and items are plain text: roff's
// special characters are escaped when the page is written.
struct ManSection {
  std::string Title;
  // Laid out as a command's long text is (see ManPageText).
  std::string Text;
  // Terms (file names, variables) with a paragraph each, after the text.
  std::vector<std::pair<std::string, std::string>> Items;
};

struct ManPage {
  std::string Date;    // "2024-05-01"; empty when the build has no date
  std::string Source;  // "tandrel 1.2.3", shown at the page's foot
  std::vector<ManSection> Sections;
};

// The page: NAME and SYNOPSIS from the root, DESCRIPTION from its long text, then
// COMMANDS with every listed command in the order help lists them (a command, then
// its subcommands), each with its use line, short and long text and flags, then
// `page`'s sections. Texts keep their lines: a line that begins with a blank is
// part of a block printed as it is, a blank line separates paragraphs, and any other
// line is filled to the reader's width and ends in a line break.
std::string ManPageText(Command& root, const ManPage& page);

// Escapes text for a roff text line or macro argument: a backslash becomes "\e", a
// leading "." or "'" is protected with "\&", a double quote becomes "\(dq", a
// character outside ASCII becomes "\[uXXXX]", and a "-" that begins a word (an
// option: "-h", "--all") becomes the minus sign "\-" so that it can be copied
// from the page; hyphens inside words stay hyphens.
std::string RoffText(std::string_view text);
// The same for words that are typed as they stand (command names, use lines):
// every "-" becomes "\-".
std::string RoffLiteral(std::string_view text);

}  // namespace cli
