// Pieces of the command-line parser shared between its files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/output.h"

namespace cli {

// Where the parser and its own commands write now: the Output given to the Execute that
// runs, standard streams outside of one.
Output& CurrentOutput();
// Makes `output` the current one for as long as it lives.
class ScopedOutput {
 public:
  explicit ScopedOutput(Output& output);
  ScopedOutput(const ScopedOutput&) = delete;
  ScopedOutput& operator=(const ScopedOutput&) = delete;
  ~ScopedOutput();

 private:
  Output* previous_;
};

// Where the walk along the words ends: the command they name, and every word that
// did not name a step of its path, in order.
struct Walk {
  Command* command = nullptr;
  std::vector<std::string> rest;
};
// Starts at `root` and moves into the subcommand named by each positional word;
// flags are skipped (with their values, for the current command's flags that take the next
// word), "--" or a word that names no subcommand ends the walk.
Walk FindCommand(Command& root, const std::vector<std::string>& words);
// The positional words among the words given to `cmd`: every word after "--", and words
// that do not begin with "-" (or are "-" itself) and are no value of a flag before them.
std::vector<std::string> PositionalWords(const Command& cmd, const std::vector<std::string>& words);
// The flag of `cmd` that `word` ("--name", "-s", "-xs") gives without its value, so that
// the next word is the value; null for any other word.
const Flag* FlagTakingNextWord(const Command& cmd, std::string_view word);
// The flag whose value would be the word after `words`: the last word gives a flag that
// takes the next word (and no "--" came before); null otherwise.
const Flag* FlagAwaitingValue(const Command& cmd, const std::vector<std::string>& words);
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
std::vector<const Flag*> SortedFlags(const Command& cmd);
// The flag's help text, with its default when that says something: " (default true)",
// or the quoted default value of a flag that takes one.
std::string FlagUsage(const Flag& flag);

// The long description (or the short one), an empty line, and the usage block.
std::string HelpText(Command& cmd);
std::string UsageText(Command& cmd);

// Listed subcommands (help excluded) whose names are within two edits of `typed`,
// or begin with it, ignoring letter case; in the order they were attached.
std::vector<std::string> SuggestionsFor(const Command& cmd, std::string_view typed);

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
