// The command tree: definitions with use lines, help texts, argument rules, flags and handlers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"

namespace cli {

enum class ArgRule {
  None,     // any words (the root: none, see dispatch)
  Exactly,  // exactly ArgCount words
  AtLeast,  // at least ArgCount words
  AtMost,   // at most ArgCount words
};

class Command;
// Called with the selected command and its positional words (flags removed).
using Handler = std::function<void(Command& cmd, const std::vector<std::string>& args)>;
// Candidates for the next positional word, given the words so far and the typed prefix:
// each "value" or "value<TAB>description". Only those that begin with the prefix are
// offered, and only while the command's argument rule takes another word.
using Completer =
    std::function<std::vector<std::string>(const std::vector<std::string>& args, const std::string& toComplete)>;

// A flag. A boolean one is given as "--name", "--name=value", or "-x" for its one-letter
// form. One that takes a value (a string flag) as "--name value", "--name=value", "-x value",
// "-xvalue" or "-x=value"; the word after it is its value whatever it looks like.
struct Flag {
  std::string name;
  char shorthand = 0;  // 0 when it has no one-letter form
  std::string usage;
  bool defaultValue = false;
  bool value = false;
  // A string flag's value in help ("name" shows "--session <name>"); empty for a boolean.
  std::string valueName;
  std::string defaultText;
  std::string text;
  bool changed = false;  // given on the command line
  // The values the completion scripts offer for a string flag (session names, say),
  // called with the command's positional words so far.
  Completer completeValue;

  bool TakesValue() const { return !valueName.empty(); }
};

class Command {
 public:
  std::string Use;    // the name, then the argument synopsis shown in help
  std::string Short;  // one line, shown in command lists
  std::string Long;   // top of the command's own help; Short when empty
  ArgRule Args = ArgRule::None;
  int ArgCount = 0;
  bool Hidden = false;     // left out of help lists
  Handler Run;             // empty for a command that only groups others
  Completer CompleteArgs;  // values offered by the completion scripts (session names, say)
  // When not empty, the only words the command takes: any other is a parser error, and
  // completion offers these.
  std::vector<std::string> ValidArgs;
  // The words after the command go to the handler as they are: no flags, no help flag.
  bool RawArgs = false;

  std::string Name() const;
  // The names from the root down to this command, joined by blanks.
  std::string CommandPath() const;
  Command* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  Command* FindChild(std::string_view name) const;
  // Attaches a subcommand after the ones already attached, and returns it.
  Command& AddCommand(std::unique_ptr<Command> child);

  void AddBoolFlag(std::string name, char shorthand, bool defaultValue, std::string usage);
  // A flag that takes a value, shown in help as "--name <valueName>"; returned so that the
  // caller can set its completer.
  Flag& AddStringFlag(std::string name, char shorthand, std::string valueName, std::string defaultValue,
                      std::string usage);
  std::vector<Flag>& Flags() { return flags_; }
  const std::vector<Flag>& Flags() const { return flags_; }
  Flag* FindFlag(std::string_view name);
  const Flag* FindFlag(std::string_view name) const;
  Flag* FindShorthand(char letter);
  const Flag* FindShorthand(char letter) const;
  // The flag's value after parsing; false for a name the command does not have.
  bool GetBool(std::string_view name) const;
  // A string flag's value after parsing (its default when not given); empty for a name
  // the command does not have.
  std::string GetString(std::string_view name) const;
  // Whether the flag was given on the command line, whatever its value.
  bool Changed(std::string_view name) const;

  // The process's exit status once the handler returns (0 unless the handler sets it).
  void SetExitStatus(int status) { exitStatus_ = status; }
  int ExitStatus() const { return exitStatus_; }

 private:
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  std::vector<Flag> flags_;
  int exitStatus_ = 0;
};

// Attaches the parser's own commands after the others, as Execute does, once: for
// readers of the whole tree, such as the manual page.
void AttachParserCommands(Command& root);

// Attaches the parser's own commands (help, completion and the hidden completion
// request), picks the command named by `args` (the words after the program's name),
// parses its flags, checks its argument rule and runs its handler. Help and the parser's
// own commands write to `output`, parser errors to its error side. Returns the process's
// exit status.
int Execute(Command& root, const std::vector<std::string>& args, Output& output = StandardStreams());

// The completion code that the shell wrapper for `shell` ("bash", "zsh", "fish" or
// "powershell") carries, for the program at the root of `cmd`'s tree: the script `completion <shell>` prints, with descriptions, less
// its comments on loading it, and for zsh less the registration (compdef exists only
// once compinit has run, which the wrapper may have to wait for). Empty for any other
// shell.
std::string WrapperCompletion(const Command& cmd, std::string_view shell);

}  // namespace cli
