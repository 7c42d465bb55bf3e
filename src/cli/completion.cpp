// Shell completion: the scripts `completion <shell>` prints, and the hidden
// request command they call to learn the candidates for the word at the cursor.
#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <memory>

#include "cli/parser.h"
#include "cli/texts.h"
#include "shell/scripts.h"
#include "text/text.h"

namespace cli {
namespace {

// Bits of the request's last line.
enum Directive : int {
  kDirectiveDefault = 0,
  kDirectiveError = 1,
  kDirectiveNoSpace = 2,
  kDirectiveNoFileComp = 4,
};

constexpr std::string_view kNoDescriptions = texts::kNoDescriptionsFlag;

// The program's name as part of a shell function name.
std::string functionName(std::string_view program) {
  std::string name(program);
  for (char& c : name) {
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) c = '_';
  }
  return name;
}

std::string script(std::string_view text, const Command& root, bool describe) {
  std::string out = text::ReplaceAll(text, "@FUNC@", functionName(root.Name()));
  out = text::ReplaceAll(out, "@PROG@", root.Name());
  out = text::ReplaceAll(out, "@DESCRIBE@", describe ? "1" : "0");
  return out;
}

// A shell's script in its parts; `registration` is set only where the wrapper registers
// the function its own way.
struct ShellScript {
  std::string_view shell, header, body, registration;
};

// The scripts are src/shell/completion*.<shell>, with @PROG@, @FUNC@ and @DESCRIBE@ filled in.
constexpr std::array<ShellScript, 4> kShellScripts{{
    {"bash", shell::kCompletionHeaderBash, shell::kCompletionBash, ""},
    {"zsh", shell::kCompletionHeaderZsh, shell::kCompletionZsh, shell::kCompletionRegistrationZsh},
    {"fish", shell::kCompletionHeaderFish, shell::kCompletionFish, ""},
    {"powershell", shell::kCompletionHeaderPs1, shell::kCompletionPs1, ""},
}};

void addShell(Command& completion, const ShellScript& parts) {
  auto c = std::make_unique<Command>();
  c->Use = parts.shell;
  c->Short = fmt::format(texts::kCompletionShellShort, parts.shell);
  std::string text = std::string(parts.header) + std::string(parts.body) + std::string(parts.registration);
  c->Run = [text](Command& cmd, const std::vector<std::string>&) {
    std::string out = script(text, RootOf(cmd), !cmd.GetBool(kNoDescriptions));
    CurrentOutput().Write(out);
  };
  c->AddBoolFlag(std::string(kNoDescriptions), 0, false, std::string(texts::kNoDescriptionsUsage));
  completion.AddCommand(std::move(c));
}

// Flags of `cmd` not given yet among `given` that begin with `toComplete`; a bare
// "-" also offers the one-letter forms.
std::vector<std::string> flagCandidates(Command& cmd, const std::vector<std::string>& given,
                                        const std::string& toComplete) {
  EnsureHelpFlag(cmd);
  auto isGiven = [&](const Flag& f) {
    for (const std::string& word : given) {
      if (word == "--") break;
      if (word.starts_with("--")) {
        std::string_view name = std::string_view(word).substr(2);
        if (name.substr(0, name.find('=')) == f.name) return true;
      } else if (word.size() > 1 && word[0] == '-' && f.shorthand != 0 && word.find(f.shorthand) != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  std::vector<const Flag*> flags;
  for (const Flag& f : cmd.Flags()) flags.push_back(&f);
  std::sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->name < b->name; });
  std::vector<std::string> candidates;
  for (const Flag* f : flags) {
    if (isGiven(*f)) continue;
    if (("--" + f->name).starts_with(toComplete)) candidates.push_back("--" + f->name + "\t" + f->usage);
    if (toComplete == "-" && f->shorthand != 0) candidates.push_back(fmt::format("-{}\t{}", f->shorthand, f->usage));
  }
  return candidates;
}

// Whether the command's argument rule allows one more positional word.
bool takesMoreWords(const Command& cmd, size_t given) {
  auto n = static_cast<size_t>(cmd.ArgCount);
  switch (cmd.Args) {
    case ArgRule::None:
      return false;
    case ArgRule::Exactly:
    case ArgRule::AtMost:
      return given < n;
    case ArgRule::AtLeast:
      return true;
  }
  return false;
}

// `__complete <words...> <toComplete>`: the candidates, one per line, then ":<directive>".
void completeRequest(Command& request, const std::vector<std::string>& args) {
  Command& root = RootOf(request);
  std::vector<std::string> words = args;
  std::string toComplete;
  if (!words.empty()) {
    toComplete = words.back();
    words.pop_back();
  }
  Walk walk = FindCommand(root, words);
  Command& cmd = *walk.command;
  std::vector<std::string> positional = PositionalWords(cmd, walk.rest);
  bool flagsEnded = std::find(walk.rest.begin(), walk.rest.end(), "--") != walk.rest.end();
  const Flag* valueOf = cmd.RawArgs ? nullptr : FlagAwaitingValue(cmd, walk.rest);

  std::vector<std::string> candidates;
  int directive = kDirectiveNoFileComp;
  if (cmd.RawArgs || (&cmd == &root && cmd.Args == ArgRule::None && !positional.empty())) {
    directive = kDirectiveError;  // nothing to offer after a word that names no command
  } else if (valueOf != nullptr) {
    // The word is the flag's value, whatever it begins with.
    if (valueOf->completeValue) {
      for (std::string& value : valueOf->completeValue(positional, toComplete)) {
        if (value.starts_with(toComplete)) candidates.push_back(std::move(value));
      }
    } else {
      directive = kDirectiveDefault;  // let the shell offer file names
    }
  } else if (toComplete.starts_with("-") && !flagsEnded) {
    candidates = flagCandidates(cmd, walk.rest, toComplete);
  } else {
    if (positional.empty()) {
      for (const Command* c : ListedCommands(cmd)) {
        if (c->Name().starts_with(toComplete)) candidates.push_back(c->Name() + "\t" + c->Short);
      }
    }
    if (!cmd.ValidArgs.empty() && takesMoreWords(cmd, positional.size())) {
      for (const std::string& value : cmd.ValidArgs) {
        if (value.starts_with(toComplete)) candidates.push_back(value);
      }
    } else if (cmd.CompleteArgs && (cmd.Args == ArgRule::None || takesMoreWords(cmd, positional.size()))) {
      for (std::string& value : cmd.CompleteArgs(positional, toComplete)) {
        if (value.starts_with(toComplete)) candidates.push_back(std::move(value));
      }
    } else if (!cmd.CompleteArgs && candidates.empty() && takesMoreWords(cmd, positional.size())) {
      directive = kDirectiveDefault;  // let the shell offer file names
    }
  }

  std::string out;
  for (const std::string& c : candidates) out += c + "\n";
  out += fmt::format(":{}\n", directive);
  CurrentOutput().Write(out);
}

}  // namespace

void AddCompletionCommands(Command& root) {
  auto completion = std::make_unique<Command>();
  completion->Use = texts::kCompletionUse;
  completion->Short = texts::kCompletionShort;
  for (const ShellScript& parts : kShellScripts) addShell(*completion, parts);
  root.AddCommand(std::move(completion));

  auto request = std::make_unique<Command>();
  request->Use = texts::kCompleteRequestUse;
  request->Short = texts::kCompleteRequestShort;
  request->Hidden = true;
  request->RawArgs = true;
  request->Run = completeRequest;
  root.AddCommand(std::move(request));
}

std::string WrapperCompletion(const Command& cmd, std::string_view shell) {
  const Command* root = &cmd;
  while (root->Parent() != nullptr) root = root->Parent();
  for (const ShellScript& parts : kShellScripts) {
    if (parts.shell == shell) return script(parts.body, *root, true);
  }
  return "";
}

}  // namespace cli
