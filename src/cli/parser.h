// Pieces of the command-line parser shared between its files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace cli {

// Where the walk along the words ends: the command they name, and every word that
// did not name a step of its path, in order.
struct Walk {
  Command* command = nullptr;
  std::vector<std::string> rest;
};
// Starts at `root` and moves into the subcommand named by each positional word;
// flags are skipped, "--" or a word that names no subcommand ends the walk.
Walk FindCommand(Command& root, const std::vector<std::string>& words);
// The words that are positional by their form alone: every word after "--", and
// words that do not begin with "-" (or are "-" itself).
std::vector<std::string> PositionalWords(const std::vector<std::string>& words);
Command& RootOf(Command& cmd);
// The parser's own help command, which suggestions leave out.
bool IsHelpCommand(const Command& cmd);

// Gives the command its -h/--help flag, once.
void EnsureHelpFlag(Command& cmd);
// Shown in command lists and offered by completion: not hidden, and either
// runnable or holding listed commands of its own.
bool IsListed(const Command& cmd);
// The listed subcommands, sorted by name.
std::vector<Command*> ListedCommands(const Command& cmd);

// The parent's path and the use line, then " [flags]" when the command has flags.
std::string UseLine(const Command& cmd);
// The command's flags, sorted by name.
std::vector<const BoolFlag*> SortedFlags(const Command& cmd);

// The long description (or the short one), an empty line, and the usage block.
std::string HelpText(Command& cmd);
std::string UsageText(Command& cmd);

// Listed subcommands (help excluded) whose names are within two edits of `typed`,
// or begin with it, ignoring letter case; in the order they were attached.
std::vector<std::string> SuggestionsFor(const Command& cmd, std::string_view typed);

// Decodes the UTF-8 sequence that begins at text[i] and sets `length` to its bytes;
// kInvalidRune (and a length of 1) for a byte that begins no valid sequence.
inline constexpr uint32_t kInvalidRune = 0xFFFFFFFF;
uint32_t DecodeRune(std::string_view text, size_t i, size_t& length);

// Quoting as in the parser's messages: "text" with backslash escapes for quotes,
// backslashes and unprintable characters; 'c' for a single character.
std::string QuoteString(std::string_view text);
std::string QuoteRune(uint32_t rune);
// The words in square brackets, each in back-quotes where it can be (else quoted).
std::string BackQuoteList(const std::vector<std::string>& words);

// Attaches `completion` with a subcommand per shell, and the hidden request
// command the scripts call.
void AddCompletionCommands(Command& root);

}  // namespace cli
