// The manual page: roff escaping, and the page laid out from a small command tree.
#include "cli/manpage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Roff, EscapesText) {
  struct Case {
    std::string text;
    std::string prose;    // RoffText
    std::string literal;  // RoffLiteral
  };
  const std::vector<Case> cases = {
      {"plain words", "plain words", "plain words"},
      // A line that begins with a control character would be read as a request.
      {".hidden", "\\&.hidden", "\\&.hidden"},
      {"'quoted", "\\&'quoted", "\\&'quoted"},
      {"a.b 'c'", "a.b 'c'", "a.b 'c'"},
      {"C:\\dir\\", "C:\\edir\\e", "C:\\edir\\e"},
      {"say \"hi\"", "say \\(dqhi\\(dq", "say \\(dqhi\\(dq"},
      // Options take the minus sign; hyphens inside words stay hyphens in prose.
      {"use --all or -h", "use \\-\\-all or \\-h", "use \\-\\-all or \\-h"},
      {"context-switching (--all)", "context-switching (\\-\\-all)", "context\\-switching (\\-\\-all)"},
      {"[worktree-path|branch-name]", "[worktree-path|branch-name]", "[worktree\\-path|branch\\-name]"},
      {"--no-descriptions", "\\-\\-no-descriptions", "\\-\\-no\\-descriptions"},
      {"a - b", "a \\- b", "a \\- b"},
      {"x--y", "x--y", "x\\-\\-y"},
      // Characters outside ASCII by their code; a byte that begins none as U+FFFD.
      {"→ café 🚀", "\\[u2192] caf\\[u00E9] \\[u1F680]", "\\[u2192] caf\\[u00E9] \\[u1F680]"},
      {"bad\xff", "bad\\[uFFFD]", "bad\\[uFFFD]"},
      {"tab\there\x01", "tab\there", "tab\there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cli::RoffText(c.text), c.prose);
    EXPECT_EQ(cli::RoffLiteral(c.text), c.literal);
  }
}

std::unique_ptr<cli::Command> command(std::string use, std::string shortText, std::string longText, bool runs) {
  auto c = std::make_unique<cli::Command>();
  c->Use = std::move(use);
  c->Short = std::move(shortText);
  c->Long = std::move(longText);
  if (runs) c->Run = [](cli::Command&, const std::vector<std::string>&) {};
  return c;
}

TEST(ManPage, LaysOutTheTree) {
  auto root = command("prog", "Do things", R"(Prog does things, with -q or --all.

Key commands:
  prog alpha   run "alpha"
  prog group   nothing
.dot at the start, and a back\slash
last line)",
                      true);
  cli::Command& alpha = root->AddCommand(command("alpha <x>", "Run alpha", "", true));
  alpha.AddBoolFlag("quiet", 'q', true, "Say less");
  alpha.AddBoolFlag("all", 0, false, "Everything");
  cli::Command& group = root->AddCommand(command("group", "A group", "A group of commands.\n", false));
  group.AddCommand(command("inner", "Inner one", "Inner one", true));
  cli::Command& hidden = root->AddCommand(command("hidden", "Not shown", "", true));
  hidden.Hidden = true;

  cli::ManPage page;
  page.Date = "2024-05-01";
  page.Source = "prog 1.0";
  page.Sections = {{"FILES", "", {{"~/.prog/some-file", "The file."}}}, {"SEE ALSO", "git(1)", {}}};

  EXPECT_EQ(cli::ManPageText(*root, page), R"(.\" The manual page of prog, made from its command tree.
.TH PROG 1 "2024-05-01" "prog 1.0" "User Commands"
.ad l
.nh
.SH NAME
prog \- Do things
.SH SYNOPSIS
.B prog
[\fIcommand\fR] [\fIflags\fR]
.SH DESCRIPTION
Prog does things, with \-q or \-\-all.
.PP
Key commands:
.nf
  prog alpha   run \(dqalpha\(dq
  prog group   nothing
.fi
\&.dot at the start, and a back\eslash
.br
last line
.SH COMMANDS
.SS "prog [flags]"
Do things
.TP
.BR \-h ", " \-\-help
help for prog
.SS "prog alpha <x> [flags]"
Run alpha
.TP
.B \-\-all
Everything
.TP
.BR \-h ", " \-\-help
help for alpha
.TP
.BR \-q ", " \-\-quiet
Say less (default true)
.SS "prog group [command]"
A group
.PP
A group of commands.
.TP
.BR \-h ", " \-\-help
help for group
.SS "prog group inner [flags]"
Inner one
.TP
.BR \-h ", " \-\-help
help for inner
.SH "FILES"
.TP
.I "~/.prog/some\-file"
The file.
.SH "SEE ALSO"
git(1)
)");
}

// A filled line longer than 80 bytes is written as several input lines, split at
// blanks; a piece that would begin with a control character is protected.
TEST(ManPage, SplitsLongLines) {
  std::string words;
  for (int i = 0; i < 7; ++i) words += "wordy words ";
  words.resize(79);  // the next blank is at 80, and then comes the dot
  auto root = command("prog", "Do things", words + " .dotted and    spaced  " + std::string(90, 'x') + " end", true);
  std::string out = cli::ManPageText(*root, {});
  size_t from = out.find(".SH DESCRIPTION\n") + 16;
  std::string description = out.substr(from, out.find(".SH COMMANDS") - from);
  EXPECT_EQ(description, words + "\n\\&.dotted and    spaced\n" + std::string(90, 'x') + "\nend\n");
}

}  // namespace
