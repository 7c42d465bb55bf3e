// Windows command lines: a program receives one text, not a list of words, and splits
// it itself. These turn a list of words into that text and back by the rules of the
// Microsoft C runtime, which nearly every program splits with, and quote words for the
// command interpreter cmd, which has rules of its own. Pure text, so tested everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One word as the C runtime reads it back: bare when it holds no blank, tab, line
// break or quote and is not empty; otherwise in quotes, a quote inside as \", and
// backslashes doubled where they come before a quote (an inner one or the closing one).
std::string QuoteWindowsArg(std::string_view arg);

// The words quoted and joined with blanks.
std::string JoinWindowsCommandLine(const std::vector<std::string>& args);

// Splits a command line as the C runtime does for main's argv (the 2008 rules): the
// first word, the program, ends at the next quote when it starts with one and takes no
// escapes; in the other words 2n backslashes before a quote are n and the quote opens
// or closes quoting, 2n+1 are n and a literal quote, "" inside quotes is a literal
// quote, and other backslashes are themselves.
std::vector<std::string> SplitWindowsCommandLine(std::string_view line);

// One word for a command line that cmd reads (a batch file's arguments, or the address
// handed to "start"): quoted unless made only of letters, digits and #$*+-./:?@\_ , a
// quote inside doubled, and every % written as %%cd:~,% so that no %NAME% is ever
// expanded (an empty substring of the variable cd goes before each %). cmd's other
// characters (& | < > ^ ( ) !) mean nothing inside quotes. Nothing when the word holds
// a line break or NUL, which no quoting can carry through cmd.
std::optional<std::string> QuoteCmdArg(std::string_view arg);

}  // namespace platform
