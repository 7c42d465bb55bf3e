// Help, usage and parser errors of the built program, compared whole.
#include <gtest/gtest.h>

#include "support/harness.h"

namespace {

using testing_support::TestEnv;

// Compared byte for byte, so a new command, a reworded summary or a moved space must be changed
// here too. Summaries start 12 columns after the name: "completion" has 10 letters and 2 spaces,
// and kConfigHelp keeps the same 12 although its longest name has 4. The block ends in exactly one
// newline, because the cases join it to other text: after kRootHelp's introduction, after an
// unknown flag's message and after the unknown topic line.
const std::string kRootUsage = R"(Usage:
  tandrel [flags]
  tandrel [command]

Available Commands:
  checkout    Checkout an existing branch into a new worktree
  cleanup     Remove worktree and optionally delete branch
  completion  Generate the autocompletion script for the specified shell
  config      Show tandrel configuration
  create      Create a new session
  fanout      Propagate current branch commits to all other worktrees
  help        Help about any command
  info        Show tandrel configuration and paths
  list        List and switch to sessions interactively
  pr          Create a pull request for the current session
  rebase      Commit changes in a worktree and rebase to current branch
  setup       Copy missing files and run the setup commands in a session
  shell-init  Output shell integration script
  switch      Switch to a specific session
  trust       Approve the repository's setup and teardown commands
  version     Show version information
  work        Execute a command in a selected worktree session

Flags:
  -h, --help      help for tandrel
      --version   version for tandrel

Use "tandrel [command] --help" for more information about a command.
)";

// The introduction ends in an empty line, which is what separates it from "Usage:" once kRootUsage
// is added. These constants are initialized in the order they stand in the file, so kRootUsage has
// to stay above this one; moved below, it would be read before it is constructed.
const std::string kRootHelp = R"(tandrel helps you work on multiple features simultaneously without the
context-switching overhead of stashing changes or switching branches.

Key commands:
  tandrel                    Create a new work session
  tandrel checkout <branch>  Checkout an existing branch into a new worktree
  tandrel list               Show and switch between sessions
  tandrel switch <session>   Switch to a specific session
  tandrel work <command>     Execute a command in a selected session
  tandrel cleanup            Remove a session interactively
  tandrel cleanup --all      Remove ALL worktrees at once (bulk cleanup)
  tandrel rebase             Commit changes and rebase a worktree to current branch
  tandrel fanout             Propagate current branch commits to all other worktrees
  tandrel pr                 Create a pull request for current session

)" + kRootUsage;

// Holds only the long description, with its closing empty line. The help cases add kCheckoutUsage
// to it, while the error cases need the usage without this text, so the two are kept apart.
const std::string kCheckoutHelp = R"(Checkout an existing branch into a new worktree

A branch that only a remote has (as last fetched) becomes a new local branch that
tracks it; name the remote as <remote>/<branch> when several have it.
pr:<number>, or a pull request's web address, opens the pull request's head branch
(asked of gh) in a new local branch that pushes back to it.

)";

// Flag descriptions start three spaces after the longest flag. Here that is --no-setup with 10
// characters, so --help with 6 is followed by 7 spaces; a longer flag would shift each description
// in the block.
const std::string kCheckoutUsage = R"(Usage:
  tandrel checkout <branch> [flags]

Flags:
  -h, --help       help for checkout
      --no-setup   Skip the repository's setup files: nothing copied, nothing run
)";

// Serves both as the end of the switch help and as the usage printed after an argument error, so
// one edit here changes what both expect.
const std::string kSwitchUsage = R"(Usage:
  tandrel switch <session> [flags]

Flags:
  -h, --help         help for switch
      --print-path   print only the session's folder, and move nothing
)";

// A flag that takes a value shows its placeholder, as in --session <name>, and the placeholder
// counts for the column: 16 characters and 3 spaces, so --help is followed by 13. Flags without a
// placeholder are the boolean ones.
const std::string kWorkUsage = R"(Usage:
  tandrel work <command> [args...] [flags]

Flags:
  -h, --help             help for work
  -s, --session <name>   Session to run in, named as for switch (no list is shown)
)";

// Unlike kCheckoutHelp this already includes the usage, so the cases use it alone, and kWorkUsage
// must stay defined above it. The last example needs its "--": without it --watch would be read as
// a flag of work itself and refused, as the CliErrors Flags cases expect.
const std::string kWorkHelp = R"(Execute a command in a selected worktree session.

This command will:
1. Show an interactive list of all sessions
2. Let you select which session to work in
3. Execute the specified command in that session's directory

Examples:
  tandrel work make build
  tandrel work npm test
  tandrel work python script.py
  tandrel work -s my-feature -- npm test --watch

)" + kWorkUsage;

// Flags are sorted by their long names, with -h placed under "help", between --dry-run and
// --include-empty. The completion cases in cli_completion_test.cpp spell out the same descriptions
// for "cleanup --", so rewording a flag means changing both places.
const std::string kCleanupUsage = R"(Usage:
  tandrel cleanup [session-name] [flags]

Flags:
      --all             Remove ALL worktrees except main/master (bulk cleanup)
      --dry-run         With --merged: list the finished sessions and change nothing
  -h, --help            help for cleanup
      --include-empty   With --merged: remove sessions with no commits of their own too
      --merged          Remove the sessions whose work is finished (merged, squash-merged, gone)
      --no-teardown     Remove without running the repository's teardown commands
)";

// The square brackets mark the argument as optional, which fits the rule tested in ArgumentRules:
// no word is accepted, one is accepted, two are an error.
const std::string kRebaseUsage = R"(Usage:
  tandrel rebase [worktree-path|branch-name] [flags]

Flags:
  -h, --help   help for rebase
)";

// A command that runs by itself and also has subcommands gets both usage lines, "[flags]" and
// "[command]", as the root does. The closing hint names the path so far, "tandrel config [command]
// --help", rather than the root's.
const std::string kConfigHelp = R"(Show tandrel configuration

Usage:
  tandrel config [flags]
  tandrel config [command]

Available Commands:
  init        Create default config file
  path        Show config file path

Flags:
  -h, --help   help for config

Use "tandrel config [command] --help" for more information about a command.
)";

// Only the "[command]" usage line appears, because completion has nothing to run by itself. For
// the same reason this whole text is the expected output for a bare "completion" and for an
// unknown shell such as "tcsh", on standard output with status 0.
const std::string kCompletionHelp = R"(Generate the autocompletion script for the specified shell

Usage:
  tandrel completion [command]

Available Commands:
  bash        Generate the autocompletion script for bash
  fish        Generate the autocompletion script for fish
  powershell  Generate the autocompletion script for powershell
  zsh         Generate the autocompletion script for zsh

Flags:
  -h, --help   help for completion

Use "tandrel completion [command] --help" for more information about a command.
)";

// Filled by position in the braces below, so the order of the fields is part of every case. A
// status left out would become 0 and quietly expect success, so each case states it.
struct Case {
  // The words after the program name, passed as separate arguments with no shell between, so
  // quotes, newlines and raw bytes reach the program unchanged.
  std::vector<std::string> args;
  // Help that was asked for belongs here; the error cases leave it empty, which also proves that
  // no usage text leaks into standard output.
  std::string out;
  std::string err;
  int status;
};

// All cases of one call share a single TestEnv, so anything a case wrote there would be visible to
// the next one. The table therefore suits runs that end in help or an error; a case that changes
// files would need an environment of its own.
void runCases(const std::vector<Case>& cases) {
  TestEnv env;
  for (const Case& c : cases) {
    std::string shown;
    // Brackets make the borders between arguments visible in a failure message: {"help", "foo",
    // "bar"} is shown as "tandrel [help] [foo] [bar]", and an empty argument would appear as []
    // instead of vanishing.
    for (const std::string& a : c.args) shown += " [" + a + "]";
    SCOPED_TRACE("tandrel" + shown);
    auto r = env.Tandrel(c.args, env.home());
    // The checks are EXPECT rather than ASSERT, so one wrong case reports its output, its error
    // text and its status together, and the remaining cases still run.
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// Covers how far help reaches. "checkout a b -h" has one word too many, yet help is shown. "work
// make -h" gives the help of work, not of make, since flags after a free word still belong to
// tandrel. "help config init extra" follows the words as far as they name commands and ignores the
// rest, while a first word that names nothing is an unknown topic, tested at the end of the file.
TEST(CliHelp, HelpFlagAndHelpCommand) {
  runCases({
      {{"--help"}, kRootHelp, "", 0},
      {{"-h"}, kRootHelp, "", 0},
      {{"help"}, kRootHelp, "", 0},
      {{"--help=true"}, kRootHelp, "", 0},
      // The help flag wins over the argument rule.
      {{"checkout", "--help"}, kCheckoutHelp + kCheckoutUsage, "", 0},
      {{"checkout", "a", "b", "-h"}, kCheckoutHelp + kCheckoutUsage, "", 0},
      {{"help", "checkout"}, kCheckoutHelp + kCheckoutUsage, "", 0},
      {{"work", "make", "-h"}, kWorkHelp, "", 0},
      {{"work", "npm", "--help", "--", "--watch"}, kWorkHelp, "", 0},
      {{"config", "--help"}, kConfigHelp, "", 0},
      {{"help", "config"}, kConfigHelp, "", 0},
      {{"config", "path", "-h"},
       "Show config file path\n\nUsage:\n  tandrel config path [flags]\n\nFlags:\n  -h, --help   help for path\n",
       "",
       0},
      {{"help", "config", "init", "extra"},
       "Create default config file\n\nUsage:\n  tandrel config init [flags]\n\nFlags:\n  -h, --help   help for init\n",
       "",
       0},
      {{"help", "help"},
       "Help provides help for any command in the application.\nSimply type tandrel help [path to command] for full "
       "details.\n\nUsage:\n  tandrel help [command] [flags]\n\nFlags:\n  -h, --help   help for help\n",
       "",
       0},
      // A command without a handler shows its help, whatever follows it.
      {{"completion"}, kCompletionHelp, "", 0},
      {{"completion", "tcsh"}, kCompletionHelp, "", 0},
      {{"help", "completion"}, kCompletionHelp, "", 0},
      {{"completion", "bash", "--help"},
       "Generate the autocompletion script for bash\n\nUsage:\n  tandrel completion bash [flags]\n\nFlags:\n"
       "  -h, --help              help for bash\n      --no-descriptions   disable completion descriptions\n",
       "",
       0},
  });
}

TEST(CliHelp, EveryCommandsOwnText) {
  // Starts with two newlines because the usage line before it has no line end of its own: one ends
  // that line, the other leaves the empty line. The command's name completes "help for ".
  const std::string flagsOf = "\n\nFlags:\n  -h, --help   help for ";
  // Fits only commands that take no arguments and have no flag but -h. For "info" it gives the
  // text, an empty line, "tandrel info [flags]" and "help for info". The text must not end in a
  // newline, or an empty line too many would be expected; the multi-line fanout text stops right
  // after its last word for that reason.
  auto simple = [&](const std::string& name, const std::string& text) {
    return text + "\n\nUsage:\n  tandrel " + name + " [flags]" + flagsOf + name + "\n";
  };
  // Commands with flags or arguments of their own are written out in full. The shell-init text
  // needs the TXT delimiter: it contains a parenthesis followed by a double quote, in eval
  // "$(tandrel shell-init)", which would end a plain raw string there.
  runCases({
      {{"create", "-h"},
       R"(Create a new session

The words after create describe the work; without them tandrel asks.

Examples:
  tandrel create fix the login page
  tandrel create --base origin/main hotfix for the release
  tandrel create --carry try another approach

Usage:
  tandrel create [description...] [flags]

Flags:
      --base <branch-or-commit>   Start the branch there instead of at HEAD
      --carry                     Take the uncommitted changes along (they stay here too)
  -h, --help                      help for create
      --move                      Take them along, save them in a stash and clear them here
      --no-setup                  Skip the repository's setup files: nothing copied, nothing run
)",
       "",
       0},
      {{"list", "-h"},
       "List and switch to sessions interactively\n\n"
       "With --json, print every session's state as one JSON document instead, for scripts:\n"
       "{\"version\": 1, \"sessions\": [...]}, each session an object with name, branch, path,\n"
       "main, head, upstream, ahead, behind, upstream_ahead, upstream_behind, upstream_gone,\n"
       "staged, modified, untracked, conflicted, operation, missing and last_commit. Nothing is\n"
       "asked and the shell does not move.\n\n"
       "Each row gains the session's state after its name and branch as it is read. Keys:\n"
       "up/down or j/k move, PgUp/PgDn a page, Home/End to the first and last row, Enter or\n"
       "space choose, q or Esc leave. / starts a filter: typed text keeps the sessions whose\n"
       "name or branch holds it, in any case; Backspace edits, Esc clears the filter, Enter\n"
       "chooses the highlighted row.\n\n"
       "Usage:\n  tandrel list [flags]\n\nFlags:\n  -h, --help   help for list\n"
       "      --json   print every session's state as JSON, and move nothing\n",
       "",
       0},
      {{"info", "-h"}, simple("info", "Show tandrel configuration and paths"), "", 0},
      {{"pr", "-h"}, simple("pr", "Create a pull request for the current session"), "", 0},
      {{"version", "-h"},
       simple("version", "Show detailed version information including build details and runtime information."),
       "",
       0},
      {{"switch", "-h"},
       "Switch to a specific session by name.\n\nThe session name can be a partial match or the full name.\n"
       "If multiple sessions match, the first one is selected.\n\n"
       "With --print-path, print only the session's folder and move nothing, for scripts:\n"
       "cd \"$(tandrel switch --print-path my-feature)\"\n\n" +
           kSwitchUsage,
       "",
       0},
      {{"cleanup", "-h"},
       R"(Remove a worktree session and optionally delete its associated branch.

Without arguments: Shows an interactive list of sessions to cleanup
With session name: Removes the specified session
With --all flag: Removes all worktrees except main/master (bulk cleanup)
With --merged flag: Removes the sessions whose work is finished (merged, squash-merged,
  upstream gone, pull request merged or closed); --dry-run only lists them

Examples:
  tandrel cleanup                  # Interactive selection
  tandrel cleanup my-feature       # Remove specific session
  tandrel cleanup --all            # Remove all worktrees (with confirmation)
  tandrel cleanup --merged         # Remove finished sessions (with confirmation)

)" + kCleanupUsage,
       "",
       0},
      {{"rebase", "-h"},
       R"(Commit changes in a worktree and rebase it to the current branch.

This allows you to quickly merge work from any worktree into your current branch.
Works with both tandrel sessions and manually created git worktrees.

The rebase will:
1. Prompt for a commit message
2. Stage and commit all changes in the worktree
3. Rebase the commit onto the current branch
4. Automatically abort if conflicts are detected

Examples:
  tandrel rebase                    # Interactive selection from all worktrees
  tandrel rebase /path/to/worktree  # Rebase specific worktree by path
  tandrel rebase feature-branch     # Rebase worktree by branch name

)" + kRebaseUsage,
       "",
       0},
      {{"fanout", "-h"},
       simple("fanout", R"(Synchronously rebase all worktree branches onto the current branch.

This is useful for synchronizing all feature branches with a core business branch.

Safety checks before fanout:
  1. No other worktree has uncommitted changes
  2. No untracked or ignored file is in the way of a rebase
  3. Auto-abort on any conflict

The main branch is never rebased, and a worktree that has every commit of the current
branch is left as it is.

Examples:
  tandrel fanout    # Interactive confirmation and fanout)"),
       "",
       0},
      {{"shell-init", "-h"},
       std::string(R"TXT(Output the shell integration script that enables automatic directory switching.

To install the shell integration:

For bash:
  echo 'eval "$(tandrel shell-init)"' >> ~/.bashrc
  source ~/.bashrc

For zsh:
  echo 'eval "$(tandrel shell-init)"' >> ~/.zshrc
  source ~/.zshrc

For fish:
  echo 'tandrel shell-init fish | source' >> ~/.config/fish/config.fish
  source ~/.config/fish/config.fish

For PowerShell:
  Add-Content $PROFILE 'tandrel shell-init powershell | Out-String | Invoke-Expression'
  . $PROFILE

Naming the shell (bash, zsh, fish or powershell) is the surest form for a startup
file; without it the script is for zsh when SHELL names zsh, else for bash.

Usage:
  tandrel shell-init [bash|zsh|fish|powershell] [flags]

Flags:
  -h, --help   help for shell-init
)TXT"),
       "",
       0},
  });
}

// A command is suggested when the word is a prefix of its name or lies within a few edits of it.
// "li" gives list as a prefix and also pr, since changing two letters is near enough; "hel" is
// three edits from pr and gets nothing. "shell" is far from shell-init by edits but is its prefix.
// Since help is left out, "he" brings up only pr.
TEST(CliErrors, UnknownCommandAndSuggestions) {
  // An unknown command gets this one-line hint, not a usage block; argument and flag errors print
  // the usage of the command they belong to.
  const std::string runHelp = "Run 'tandrel --help' for usage.\n";
  // The caller passes the word already quoted, because the quoting is itself under test: a quote,
  // backslash, tab or newline is escaped, valid UTF-8 stays as it is, and a stray byte such as
  // 0xff is written as \xff.
  auto unknown = [&](const std::string& quoted, const std::string& suggestions) {
    std::string err = "Error: unknown command " + quoted + " for \"tandrel\"\n";
    // Each suggestion brings its own tab and newline, so the newline added here makes the empty
    // line before the hint. For "lst" the message is the error line, an empty line, the question,
    // a tab and "list", an empty line, then the hint. Without suggestions the hint follows the
    // error line directly.
    if (!suggestions.empty()) err += "\nDid you mean this?\n" + suggestions + "\n";
    return err + runHelp;
  };
  runCases({
      {{"my-feature"}, "", unknown("\"my-feature\"", ""), 1},
      {{"lst"}, "", unknown("\"lst\"", "\tlist\n"), 1},
      {{"li"}, "", unknown("\"li\"", "\tlist\n\tpr\n"), 1},
      // Letter case is ignored for suggestions, never for names.
      {{"LIST"}, "", unknown("\"LIST\"", "\tlist\n"), 1},
      {{"Checkout"}, "", unknown("\"Checkout\"", "\tcheckout\n"), 1},
      // Prefixes and distances, in the order the commands were attached; help is never suggested.
      {{"co"}, "", unknown("\"co\"", "\tconfig\n\tpr\n\tcompletion\n"), 1},
      {{"he"}, "", unknown("\"he\"", "\tpr\n"), 1},
      {{"hel"}, "", unknown("\"hel\"", ""), 1},
      {{"shell"}, "", unknown("\"shell\"", "\tshell-init\n"), 1},
      // No abbreviations.
      {{"vers"}, "", unknown("\"vers\"", "\tversion\n"), 1},
      // The unknown word is found before flags are looked at, wherever they stand.
      {{"foo", "--help"}, "", unknown("\"foo\"", ""), 1},
      {{"--help", "foo"}, "", unknown("\"foo\"", ""), 1},
      {{"foo", "--nope"}, "", unknown("\"foo\"", ""), 1},
      {{"--", "list"}, "", unknown("\"list\"", "\tlist\n"), 1},
      {{"-", "x"}, "", unknown("\"-\"", "\tpr\n"), 1},
      // Quoting of the word.
      {{"a\"b\\c"}, "", unknown(R"("a\"b\\c")", ""), 1},
      {{"tab\there\n"}, "", unknown(R"("tab\there\n")", ""), 1},
      {{"caf\xc3\xa9"}, "", unknown("\"caf\xc3\xa9\"", ""), 1},
      {{"bad\xff"}, "", unknown(R"("bad\xff")", ""), 1},
      {{"esc\x1b"}, "", unknown(R"("esc\x1b")", ""), 1},
  });
}

// Shows what counts as an argument. The "--" itself does not, but the words after it do: "switch a
// -- b" received 2 and "work --" received 0. Flags are not counted either, so "cleanup a --all b"
// also received 2. The help case fails earlier, on a flag that cleanup has and help does not.
TEST(CliErrors, ArgumentRules) {
  // The usage already ends its last line, so the newline added here is an empty line at the end of
  // the error text. Only the usage is expected, without the long description that help would
  // print.
  auto failure = [](const std::string& message, const std::string& usage) {
    return "Error: " + message + "\n" + usage + "\n";
  };
  runCases({
      {{"checkout"}, "", failure("accepts 1 arg(s), received 0", kCheckoutUsage), 1},
      {{"checkout", "a", "b"}, "", failure("accepts 1 arg(s), received 2", kCheckoutUsage), 1},
      {{"switch"}, "", failure("accepts 1 arg(s), received 0", kSwitchUsage), 1},
      {{"switch", "a", "--", "b"}, "", failure("accepts 1 arg(s), received 2", kSwitchUsage), 1},
      {{"work"}, "", failure("requires at least 1 arg(s), only received 0", kWorkUsage), 1},
      {{"work", "--"}, "", failure("requires at least 1 arg(s), only received 0", kWorkUsage), 1},
      {{"cleanup", "a", "b"}, "", failure("accepts at most 1 arg(s), received 2", kCleanupUsage), 1},
      {{"cleanup", "a", "--all", "b"}, "", failure("accepts at most 1 arg(s), received 2", kCleanupUsage), 1},
      {{"rebase", "a", "b"}, "", failure("accepts at most 1 arg(s), received 2", kRebaseUsage), 1},
      {{"help", "--all"},
       "",
       failure("unknown flag: --all",
               "Usage:\n  tandrel help [command] [flags]\n\nFlags:\n  -h, --help   help for help\n"),
       1},
  });
}

// Flags are judged by the command that is found, even when they stand before its name: in "--all
// cleanup --nope" only --nope is refused, while --all alone belongs to the root and is unknown
// there. A refused --watch=1 is reported without its value. In a group such as -hx the message
// names the first unknown letter and the whole group, and the valid h does not turn the run into
// help.
TEST(CliErrors, Flags) {
  auto failure = [](const std::string& message, const std::string& usage) {
    return "Error: " + message + "\n" + usage + "\n";
  };
  // Middle part of the message for a bad boolean, worded like the Go function it names. The value
  // appears twice, so "--all=x" ends in: parsing "x": invalid syntax. The flag is named with its
  // shorthand when it has one, so both --help=maybe and -h=maybe are reported as "-h, --help".
  // Letter case matters: true is accepted for --help above, tRUE is refused here.
  const std::string badBool = "strconv.ParseBool: parsing ";
  runCases({
      {{"work", "npm", "test", "--watch"}, "", failure("unknown flag: --watch", kWorkUsage), 1},
      {{"work", "npm", "--watch=1"}, "", failure("unknown flag: --watch", kWorkUsage), 1},
      // A flag error wins over the help flag.
      {{"work", "--help", "npm", "--watch"}, "", failure("unknown flag: --watch", kWorkUsage), 1},
      {{"--all"}, "", failure("unknown flag: --all", kRootUsage), 1},
      {{"--all", "cleanup", "--nope"}, "", failure("unknown flag: --nope", kCleanupUsage), 1},
      // No abbreviations of flag names either.
      {{"cleanup", "--al"}, "", failure("unknown flag: --al", kCleanupUsage), 1},
      {{"cleanup", "--ALL"}, "", failure("unknown flag: --ALL", kCleanupUsage), 1},
      {{"cleanup", "-xyz"}, "", failure("unknown shorthand flag: 'x' in -xyz", kCleanupUsage), 1},
      {{"cleanup", "-a"}, "", failure("unknown shorthand flag: 'a' in -a", kCleanupUsage), 1},
      {{"cleanup", "-hx"}, "", failure("unknown shorthand flag: 'x' in -hx", kCleanupUsage), 1},
      {{"cleanup", "-'"}, "", failure("unknown shorthand flag: '\\'' in -'", kCleanupUsage), 1},
      {{"cleanup", "---all"}, "", failure("bad flag syntax: ---all", kCleanupUsage), 1},
      {{"cleanup", "--=1"}, "", failure("bad flag syntax: --=1", kCleanupUsage), 1},
      {{"cleanup", "--all=x"},
       "",
       failure("invalid argument \"x\" for \"--all\" flag: " + badBool + "\"x\": invalid syntax", kCleanupUsage),
       1},
      {{"cleanup", "--all=yes"},
       "",
       failure("invalid argument \"yes\" for \"--all\" flag: " + badBool + "\"yes\": invalid syntax", kCleanupUsage),
       1},
      {{"cleanup", "--all="},
       "",
       failure("invalid argument \"\" for \"--all\" flag: " + badBool + "\"\": invalid syntax", kCleanupUsage),
       1},
      {{"cleanup", "--all=tRUE"},
       "",
       failure("invalid argument \"tRUE\" for \"--all\" flag: " + badBool + "\"tRUE\": invalid syntax", kCleanupUsage),
       1},
      {{"checkout", "--help=maybe"},
       "",
       failure("invalid argument \"maybe\" for \"-h, --help\" flag: " + badBool + "\"maybe\": invalid syntax",
               kCheckoutUsage),
       1},
      {{"checkout", "-h=maybe"},
       "",
       failure("invalid argument \"maybe\" for \"-h, --help\" flag: " + badBool + "\"maybe\": invalid syntax",
               kCheckoutUsage),
       1},
  });
}

// Status 0 means a caller cannot tell a wrong topic from real help by the status; only the stream
// differs.
TEST(CliErrors, UnknownHelpTopicGoesToStandardErrorWithStatusZero) {
  // All the words are listed, not just the first unknown one. Each stands in backquotes unless it
  // holds a backquote or a newline; then it is put in double quotes with escapes. The usage
  // follows with no empty line after it, unlike the argument and flag errors.
  runCases({
      {{"help", "foo"}, "", "Unknown help topic [`foo`]\n" + kRootUsage, 0},
      {{"help", "foo", "bar"}, "", "Unknown help topic [`foo` `bar`]\n" + kRootUsage, 0},
      {{"help", "a`b", "new\nline"}, "", "Unknown help topic [\"a`b\" \"new\\nline\"]\n" + kRootUsage, 0},
  });
}

}  // namespace
