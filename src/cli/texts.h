// Every fixed text of the command-line parser: help and usage pieces, error
// messages and the parser's own commands (the completion scripts are in src/shell/).
#pragma once

#include <string_view>

namespace cli::texts {

// Help and usage.
inline constexpr std::string_view kUsage = "Usage:";
inline constexpr std::string_view kFlagsInUseLine = " [flags]";
inline constexpr std::string_view kCommandInUseLine = " [command]";
inline constexpr std::string_view kAvailableCommands = "Available Commands:";
inline constexpr std::string_view kFlags = "Flags:";
inline constexpr std::string_view kMoreInformation =
    "Use \"{} [command] --help\" for more information about a command.";
inline constexpr std::string_view kHelpFlagName = "help";
inline constexpr char kHelpFlagShorthand = 'h';
inline constexpr std::string_view kHelpFlagUsage = "help for {}";
inline constexpr std::string_view kDefaultTrue = " (default true)";
inline constexpr std::string_view kDefaultValue = " (default {})";
// After a flag that takes a value, in help: " <name>".
inline constexpr std::string_view kFlagValue = " <{}>";
// Command names are padded to this width in command lists, or to the longest name.
inline constexpr size_t kMinNamePadding = 11;

// Parser errors, written after kErrorPrefix and a blank.
inline constexpr std::string_view kErrorPrefix = "Error:";
inline constexpr std::string_view kUnknownCommand = "unknown command {} for {}";
inline constexpr std::string_view kDidYouMean = "\n\nDid you mean this?\n";
inline constexpr std::string_view kRunHelp = "Run '{} --help' for usage.\n";
// Written on standard error when Explorer started the program: its console would close
// before anyone could read a word.
inline constexpr std::string_view kDesktopStart =
    "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n";
inline constexpr int kDesktopStartWaitSeconds = 5;
inline constexpr std::string_view kUnknownFlag = "unknown flag: --{}";
inline constexpr std::string_view kUnknownShorthand = "unknown shorthand flag: {} in -{}";
inline constexpr std::string_view kBadFlagSyntax = "bad flag syntax: {}";
// The flag as typed: "--name", or "'x' in -xyz" for a letter in a group.
inline constexpr std::string_view kFlagNeedsValue = "flag needs an argument: {}";
inline constexpr std::string_view kShorthandInGroup = "{} in -{}";
inline constexpr std::string_view kInvalidBool =
    "invalid argument {} for {} flag: strconv.ParseBool: parsing {}: invalid syntax";
inline constexpr std::string_view kExactArgs = "accepts {} arg(s), received {}";
inline constexpr std::string_view kMinimumArgs = "requires at least {} arg(s), only received {}";
inline constexpr std::string_view kMaximumArgs = "accepts at most {} arg(s), received {}";
inline constexpr std::string_view kInvalidArg = "invalid argument {} for {}";
inline constexpr std::string_view kUnknownHelpTopic = "Unknown help topic {}\n";

// The help command.
inline constexpr std::string_view kHelpUse = "help [command]";
inline constexpr std::string_view kHelpShort = "Help about any command";
inline constexpr std::string_view kHelpLong = R"TXT(Help provides help for any command in the application.
Simply type {} help [path to command] for full details.)TXT";

// The completion command and the hidden request command its scripts call.
inline constexpr std::string_view kCompletionUse = "completion";
inline constexpr std::string_view kCompletionShort = "Generate the autocompletion script for the specified shell";
inline constexpr std::string_view kCompletionShellShort = "Generate the autocompletion script for {}";
inline constexpr std::string_view kNoDescriptionsFlag = "no-descriptions";
inline constexpr std::string_view kNoDescriptionsUsage = "disable completion descriptions";
inline constexpr std::string_view kCompleteRequestUse = "__complete [command-line]";
inline constexpr std::string_view kCompleteRequestShort =
    "Request shell completion choices for the specified command-line";

}  // namespace cli::texts
