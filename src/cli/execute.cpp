// Dispatch: find the command, parse its flags, check its argument rule, run it.
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "cli/parser.h"
#include "cli/texts.h"
#include "platform/console.h"

namespace cli {
namespace {

bool isFlagWord(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

// The positional words left once the flags among the words are set on the command,
// or the message for the first flag that could not be set.
struct ParsedWords {
  std::vector<std::string> positional;
  std::string error;
};

// "1", "t", "true" and friends; nullopt for anything else.
std::optional<bool> parseBool(std::string_view value) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (value == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (value == no) return false;
  }
  return std::nullopt;
}

std::string setBool(Flag& flag, std::string_view value) {
  std::optional<bool> parsed = parseBool(value);
  if (!parsed) {
    // The flag is named by both its forms when it has two, whichever was typed.
    std::string shownName =
        flag.shorthand != 0 ? fmt::format("-{}, --{}", flag.shorthand, flag.name) : "--" + flag.name;
    return fmt::format(texts::kInvalidBool, QuoteString(value), QuoteString(shownName), QuoteString(value));
  }
  flag.value = *parsed;
  flag.changed = true;
  return "";
}

std::string setFlag(Flag& flag, std::string_view value) {
  if (!flag.TakesValue()) return setBool(flag, value);
  flag.text = value;
  flag.changed = true;
  return "";
}

// The words of a command line and the one being parsed; a flag that takes a value may
// take the next word too.
struct WordCursor {
  const std::vector<std::string>& words;
  size_t at = 0;

  const std::string* takeNext() { return at + 1 < words.size() ? &words[++at] : nullptr; }
};

// "--name", "--name=value", or "--name value" for a flag that takes one.
std::string parseLongFlag(Command& cmd, WordCursor& cursor) {
  std::string_view word = cursor.words[cursor.at];
  std::string_view name = word.substr(2);
  if (name.empty() || name[0] == '-' || name[0] == '=') return fmt::format(texts::kBadFlagSyntax, word);
  std::optional<std::string_view> value;
  if (size_t eq = name.find('='); eq != std::string_view::npos) {
    value = name.substr(eq + 1);
    name = name.substr(0, eq);
  }
  Flag* flag = cmd.FindFlag(name);
  if (flag == nullptr) return fmt::format(texts::kUnknownFlag, name);
  if (!value && !flag->TakesValue()) value = "true";
  if (!value) {
    const std::string* next = cursor.takeNext();
    if (next == nullptr) return fmt::format(texts::kFlagNeedsValue, word);
    value = *next;
  }
  return setFlag(*flag, *value);
}

// A group of one-letter flags, "-xyz". The last boolean may take "=value"; a letter that
// takes a value takes the rest of the group ("-svalue", "-s=value") or else the next word.
std::string parseShortFlags(Command& cmd, WordCursor& cursor) {
  std::string_view letters = std::string_view(cursor.words[cursor.at]).substr(1);
  for (size_t i = 0; i < letters.size(); ++i) {
    char letter = letters[i];
    Flag* flag = cmd.FindShorthand(letter);
    if (flag == nullptr) {
      return fmt::format(texts::kUnknownShorthand, QuoteRune(static_cast<unsigned char>(letter)), letters);
    }
    if (flag->TakesValue()) {
      std::string_view rest = letters.substr(i + 1);
      if (rest.starts_with('=')) return setFlag(*flag, rest.substr(1));
      if (!rest.empty()) return setFlag(*flag, rest);
      const std::string* next = cursor.takeNext();
      if (next == nullptr) {
        std::string typed = fmt::format(texts::kShorthandInGroup, QuoteRune(static_cast<unsigned char>(letter)), letters);
        return fmt::format(texts::kFlagNeedsValue, typed);
      }
      return setFlag(*flag, *next);
    }
    if (i + 2 < letters.size() && letters[i + 1] == '=') return setFlag(*flag, letters.substr(i + 2));
    flag->value = true;
    flag->changed = true;
  }
  return "";
}

ParsedWords parseFlags(Command& cmd, const std::vector<std::string>& words) {
  ParsedWords parsed;
  for (WordCursor cursor{words}; cursor.at < words.size(); ++cursor.at) {
    const std::string& word = words[cursor.at];
    if (word == "--") {
      parsed.positional.insert(parsed.positional.end(), words.begin() + static_cast<long>(cursor.at) + 1,
                               words.end());
      break;
    }
    if (!isFlagWord(word)) {
      parsed.positional.push_back(word);
      continue;
    }
    parsed.error = word[1] == '-' ? parseLongFlag(cmd, cursor) : parseShortFlags(cmd, cursor);
    if (!parsed.error.empty()) break;
  }
  return parsed;
}

// The argument rule's complaint about `count` positional words, or "".
std::string checkArgs(const Command& cmd, size_t count) {
  auto n = static_cast<size_t>(cmd.ArgCount);
  switch (cmd.Args) {
    case ArgRule::None:
      return "";
    case ArgRule::Exactly:
      return count == n ? "" : fmt::format(texts::kExactArgs, n, count);
    case ArgRule::AtLeast:
      return count >= n ? "" : fmt::format(texts::kMinimumArgs, n, count);
    case ArgRule::AtMost:
      return count <= n ? "" : fmt::format(texts::kMaximumArgs, n, count);
  }
  return "";
}

// The complaint about the first word outside the command's valid words, or "".
std::string checkValidArgs(const Command& cmd, const std::vector<std::string>& words) {
  if (cmd.ValidArgs.empty()) return "";
  for (const std::string& word : words) {
    if (std::find(cmd.ValidArgs.begin(), cmd.ValidArgs.end(), word) == cmd.ValidArgs.end()) {
      return fmt::format(texts::kInvalidArg, QuoteString(word), QuoteString(cmd.CommandPath()));
    }
  }
  return "";
}

// A flag or argument error: the message, the command's usage and an empty line.
int failWithUsage(Command& cmd, std::string_view message) {
  CurrentOutput().WriteError(fmt::format("{} {}\n{}\n", texts::kErrorPrefix, message, UsageText(cmd)));
  return 1;
}

int failUnknownCommand(Command& cmd, const std::string& word) {
  std::string message = fmt::format(texts::kUnknownCommand, QuoteString(word), QuoteString(cmd.CommandPath()));
  std::vector<std::string> suggestions = SuggestionsFor(cmd, word);
  if (!suggestions.empty()) {
    message += texts::kDidYouMean;
    for (const std::string& s : suggestions) message += "\t" + s + "\n";
  }
  CurrentOutput().WriteError(fmt::format("{} {}\n", texts::kErrorPrefix, message));
  CurrentOutput().WriteError(fmt::format(texts::kRunHelp, cmd.CommandPath()));
  return 1;
}

// `help [command]`: the named command's help, or the root's usage when the
// words name none.
void runHelp(Command& cmd, const std::vector<std::string>& args) {
  Command& root = RootOf(cmd);
  Walk walk = FindCommand(root, args);
  if (walk.command == &root && root.Args == ArgRule::None && !PositionalWords(root, walk.rest).empty()) {
    CurrentOutput().WriteError(fmt::format(texts::kUnknownHelpTopic, BackQuoteList(args)));
    CurrentOutput().WriteError(UsageText(root));
    return;
  }
  EnsureHelpFlag(*walk.command);
  CurrentOutput().Write(HelpText(*walk.command));
}

// Offers the command names below the words typed so far.
std::vector<std::string> completeHelp(Command& cmd, const std::vector<std::string>& args,
                                      const std::string& toComplete) {
  Walk walk = FindCommand(RootOf(cmd), args);
  std::vector<std::string> names;
  if (!PositionalWords(*walk.command, walk.rest).empty()) return names;
  for (const Command* c : ListedCommands(*walk.command)) {
    if (c->Name().rfind(toComplete, 0) == 0) names.push_back(c->Name() + "\t" + c->Short);
  }
  return names;
}

void addParserCommands(Command& root) {
  if (root.FindChild("help") == nullptr) {
    auto help = std::make_unique<Command>();
    help->Use = texts::kHelpUse;
    help->Short = texts::kHelpShort;
    help->Long = fmt::format(texts::kHelpLong, root.Name());
    help->Run = runHelp;
    Command* helpCmd = &root.AddCommand(std::move(help));
    helpCmd->CompleteArgs = [helpCmd](const std::vector<std::string>& args, const std::string& toComplete) {
      return completeHelp(*helpCmd, args, toComplete);
    };
  }
  if (root.FindChild("completion") == nullptr) AddCompletionCommands(root);
}

}  // namespace

const Flag* FlagTakingNextWord(const Command& cmd, std::string_view word) {
  if (!isFlagWord(word)) return nullptr;
  if (word.starts_with("--")) {
    std::string_view name = word.substr(2);
    if (name.find('=') != std::string_view::npos) return nullptr;
    const Flag* flag = cmd.FindFlag(name);
    return flag != nullptr && flag->TakesValue() ? flag : nullptr;
  }
  std::string_view letters = word.substr(1);
  for (size_t i = 0; i < letters.size(); ++i) {
    const Flag* flag = cmd.FindShorthand(letters[i]);
    if (flag == nullptr) return nullptr;
    // Letters after it are its value.
    if (flag->TakesValue()) return i + 1 == letters.size() ? flag : nullptr;
    if (i + 1 < letters.size() && letters[i + 1] == '=') return nullptr;
  }
  return nullptr;
}

const Flag* FlagAwaitingValue(const Command& cmd, const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--") return nullptr;
    const Flag* flag = FlagTakingNextWord(cmd, words[i]);
    if (flag == nullptr) continue;
    if (i + 1 == words.size()) return flag;
    ++i;  // its value
  }
  return nullptr;
}

Walk FindCommand(Command& root, const std::vector<std::string>& words) {
  Walk walk{&root, {}};
  size_t i = 0;
  for (; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") break;
    if (isFlagWord(word)) {
      walk.rest.push_back(word);
      // A value is no command name, whatever it says.
      if (FlagTakingNextWord(*walk.command, word) != nullptr && i + 1 < words.size()) walk.rest.push_back(words[++i]);
      continue;
    }
    Command* child = walk.command->FindChild(word);
    if (child == nullptr) break;
    walk.command = child;
    // A command that takes its words raw owns everything after its name.
    if (child->RawArgs) {
      ++i;
      break;
    }
  }
  walk.rest.insert(walk.rest.end(), words.begin() + static_cast<long>(i), words.end());
  return walk;
}

std::vector<std::string> PositionalWords(const Command& cmd, const std::vector<std::string>& words) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--") {
      positional.insert(positional.end(), words.begin() + static_cast<long>(i) + 1, words.end());
      break;
    }
    if (FlagTakingNextWord(cmd, words[i]) != nullptr) {
      ++i;  // its value
    } else if (!isFlagWord(words[i])) {
      positional.push_back(words[i]);
    }
  }
  return positional;
}

Command& RootOf(Command& cmd) {
  Command* c = &cmd;
  while (c->Parent() != nullptr) c = c->Parent();
  return *c;
}

bool IsHelpCommand(const Command& cmd) {
  return cmd.Parent() != nullptr && cmd.Parent()->Parent() == nullptr && cmd.Name() == "help";
}

void AttachParserCommands(Command& root) { addParserCommands(root); }

int Execute(Command& root, const std::vector<std::string>& args, Output& output) {
  ScopedOutput current(output);
  if (platform::StartedFromDesktop()) {
    output.WriteError(texts::kDesktopStart);
    output.Flush();
    // Long enough to read the message before the console window closes.
    std::this_thread::sleep_for(std::chrono::seconds(texts::kDesktopStartWaitSeconds));
    return 1;
  }
  addParserCommands(root);
  Walk walk = FindCommand(root, args);
  Command& cmd = *walk.command;

  if (cmd.RawArgs) {
    if (cmd.Run) cmd.Run(cmd, walk.rest);
    output.Flush();
    return cmd.ExitStatus();
  }
  // The root takes no words of its own: a leftover word is a command name mistyped.
  if (&cmd == &root && cmd.Args == ArgRule::None) {
    std::vector<std::string> positional = PositionalWords(cmd, walk.rest);
    if (!positional.empty()) return failUnknownCommand(cmd, positional.front());
  }

  EnsureHelpFlag(cmd);
  ParsedWords parsed = parseFlags(cmd, walk.rest);
  if (!parsed.error.empty()) return failWithUsage(cmd, parsed.error);
  // Help wins over the argument rule; a command that only groups others shows its help.
  if (cmd.GetBool(texts::kHelpFlagName) || !cmd.Run) {
    output.Write(HelpText(cmd));
    return 0;
  }
  if (std::string complaint = checkArgs(cmd, parsed.positional.size()); !complaint.empty()) {
    return failWithUsage(cmd, complaint);
  }
  if (std::string complaint = checkValidArgs(cmd, parsed.positional); !complaint.empty()) {
    return failWithUsage(cmd, complaint);
  }
  cmd.Run(cmd, parsed.positional);
  output.Flush();
  return cmd.ExitStatus();
}

}  // namespace cli
