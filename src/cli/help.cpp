// Help and usage texts, laid out from the command tree.
#include <fmt/core.h>

#include <algorithm>

#include "cli/parser.h"
#include "cli/texts.h"
#include "text/text.h"

namespace cli {
namespace {

// One line per flag, sorted by name; the help texts start in one column, three
// blanks after the longest "-x, --name" or "    --name" part (with " <value>" for a
// flag that takes one).
std::string flagLines(const Command& cmd) {
  std::vector<const Flag*> flags = SortedFlags(cmd);

  std::vector<std::string> lefts;
  size_t widest = 0;
  for (const Flag* f : flags) {
    // Both forms put six characters before the "--", so long names line up whether or not a flag
    // has a letter.
    std::string left = f->shorthand != 0 ? fmt::format("  -{}, --{}", f->shorthand, f->name) : "      --" + f->name;
    if (f->TakesValue()) left += fmt::format(texts::kFlagValue, f->valueName);
    widest = std::max(widest, left.size());
    lefts.push_back(std::move(left));
  }
  std::string out;
  for (size_t i = 0; i < flags.size(); ++i) {
    // The inner braces take the width from widest. With "  -h, --help" (12 characters) and "
    // --verbose" (15), the first is padded to 15, and both usage texts start after 18 characters.
    out += fmt::format("{:<{}}   {}\n", lefts[i], widest, FlagUsage(*flags[i]));
  }
  return text::TrimRight(out);
}

}  // namespace

std::string UseLine(const Command& cmd) {
  std::string line = cmd.Parent() != nullptr ? cmd.Parent()->CommandPath() + " " + cmd.Use : cmd.Use;
  // A Use that already contains "[flags]" keeps it where it stands; otherwise the marker goes at
  // the end, and only if the command has flags.
  if (!cmd.Flags().empty() && line.find("[flags]") == std::string::npos) line += texts::kFlagsInUseLine;
  return line;
}

// The pointers lead into the command's own flag vector, so they hold only until a flag is added.
std::vector<const Flag*> SortedFlags(const Command& cmd) {
  std::vector<const Flag*> flags;
  for (const Flag& f : cmd.Flags()) flags.push_back(&f);
  std::sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->name < b->name; });
  return flags;
}

std::string FlagUsage(const Flag& flag) {
  if (flag.TakesValue()) {
    // An empty default is not shown, just as a boolean's default is shown only when it is true.
    if (flag.defaultText.empty()) return flag.usage;
    return flag.usage + fmt::format(texts::kDefaultValue, QuoteString(flag.defaultText));
  }
  return flag.defaultValue ? flag.usage + std::string(texts::kDefaultTrue) : flag.usage;
}

void EnsureHelpFlag(Command& cmd) {
  // Repeated calls add nothing, and a command that defines its own flag of this name keeps it.
  if (cmd.FindFlag(texts::kHelpFlagName) != nullptr) return;
  cmd.AddBoolFlag(std::string(texts::kHelpFlagName), texts::kHelpFlagShorthand, false,
                  fmt::format(texts::kHelpFlagUsage, cmd.Name()));
}

bool IsListed(const Command& cmd) {
  if (cmd.Hidden) return false;
  if (cmd.Run) return true;
  // A command without a handler is listed only if something below it is, at whatever depth, so an
  // empty group or one with only hidden children disappears.
  return std::any_of(cmd.Commands().begin(), cmd.Commands().end(), [](const auto& c) { return IsListed(*c); });
}

std::vector<Command*> ListedCommands(const Command& cmd) {
  std::vector<Command*> listed;
  for (const auto& child : cmd.Commands()) {
    if (IsListed(*child)) listed.push_back(child.get());
  }
  std::sort(listed.begin(), listed.end(), [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  return listed;
}

std::string UsageText(Command& cmd) {
  // This comes first because UseLine and flagLines both read the flags, and adding one later would
  // leave the help flag out of their text.
  EnsureHelpFlag(cmd);
  std::vector<Command*> listed = ListedCommands(cmd);
  std::string out(texts::kUsage);
  // A command that both runs and has listed children gets two usage lines, this one and the one
  // for its subcommands.
  if (cmd.Run) out += fmt::format("\n  {}", UseLine(cmd));
  if (!listed.empty()) {
    out += fmt::format("\n  {}{}", cmd.CommandPath(), texts::kCommandInUseLine);
    size_t padding = texts::kMinNamePadding;
    // The minimum applies until a longer name widens the column for all rows.
    for (const Command* c : listed) padding = std::max(padding, c->Name().size());
    out += "\n\n";
    out += texts::kAvailableCommands;
    for (const Command* c : listed) out += fmt::format("\n  {:<{}} {}", c->Name(), padding, c->Short);
  }
  out += "\n\n";
  out += texts::kFlags;
  out += fmt::format("\n{}", flagLines(cmd));
  if (!listed.empty()) {
    out += "\n\n";
    out += fmt::format(texts::kMoreInformation, cmd.CommandPath());
  }
  out += "\n";
  return out;
}

std::string HelpText(Command& cmd) {
  std::string text = text::TrimRight(cmd.Long.empty() ? cmd.Short : cmd.Long);
  std::string out;
  // With neither Long nor Short set, the output starts directly with the usage, without blank
  // lines above it.
  if (!text.empty()) out = text + "\n\n";
  return out + UsageText(cmd);
}

}  // namespace cli
