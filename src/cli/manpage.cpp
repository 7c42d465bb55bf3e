// The manual page in roff (man macros), laid out from the command tree.
#include "cli/manpage.h"

#include <fmt/format.h>

#include <cctype>

#include "cli/parser.h"
#include "cli/texts.h"
#include "text/text.h"

namespace cli {
namespace {

// Which dashes become the minus sign "\-".
enum class Dashes { Options, All };

std::string escape(std::string_view text, Dashes dashes) {
  std::string out;
  bool wordStart = true;  // at the start of the text or after a blank or an opening mark
  bool inOption = false;  // inside the leading dashes of a word
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      size_t length = 1;
      uint32_t rune = text::DecodeRune(text, i, length);
      // A byte that begins no character is shown as the replacement character.
      out += fmt::format("\\[u{:04X}]", rune == text::kInvalidRune ? 0xFFFD : rune);
      i += length;
      wordStart = inOption = false;
      continue;
    }
    bool dash = c == '-';
    if (c == '\\') {
      out += "\\e";
    } else if (c == '"') {
      out += "\\(dq";
    } else if (dash && (dashes == Dashes::All || wordStart || inOption)) {
      out += "\\-";
    } else if (byte < 0x20 && c != '\t') {
      // Control characters have no place on the page.
    } else {
      // A control character at the start of a line would make it a request.
      if ((c == '.' || c == '\'') && out.empty()) out += "\\&";
      out += c;
    }
    inOption = dash && (wordStart || inOption);
    wordStart = c == ' ' || c == '\t' || c == '(' || c == '[' || c == '|' || c == '=' || c == '"' || c == '\'' ||
                c == '`';
    ++i;
  }
  return out;
}

// Roff joins the lines of a filled paragraph, so a long one is written as several
// lines of at most kMaxLine bytes (as far as its words allow), split at blanks.
constexpr size_t kMaxLine = 80;

std::string wrapFilled(const std::string& escaped) {
  std::string out;
  std::string_view rest = escaped;
  while (rest.size() > kMaxLine) {
    size_t cut = rest.rfind(' ', kMaxLine);
    if (cut == std::string_view::npos || cut == 0) cut = rest.find(' ', 1);
    if (cut == std::string_view::npos) break;
    size_t end = cut;
    while (end > 0 && rest[end - 1] == ' ') --end;
    out += std::string(rest.substr(0, end)) + "\n";
    // The line break stands for the blank; more blanks would begin the next line
    // with space, which roff takes as a break.
    rest.remove_prefix(rest.find_first_not_of(' ', cut));
    // The new line must not begin as a request does.
    if (!rest.empty() && (rest[0] == '.' || rest[0] == '\'')) out += "\\&";
  }
  return out + std::string(rest);
}

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }
bool isIndented(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// A text laid out as the page's comment in the header says: indented lines as a block
// kept as it is, blank lines between paragraphs, other lines filled, each ending in a
// line break. Leading and trailing blank lines are dropped.
std::string textBlock(std::string_view text) {
  std::vector<std::string_view> lines = text::Lines(text);
  while (!lines.empty() && isBlank(lines.front())) lines.erase(lines.begin());
  while (!lines.empty() && isBlank(lines.back())) lines.pop_back();
  std::string out;
  bool noFill = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (isBlank(line)) {
      if (noFill) out += ".fi\n";
      noFill = false;
      out += ".PP\n";
      continue;
    }
    if (isIndented(line) != noFill) {
      out += noFill ? ".fi\n" : ".nf\n";
      noFill = !noFill;
    }
    std::string escaped = escape(text::TrimRight(line), Dashes::Options);
    out += (noFill ? escaped : wrapFilled(escaped)) + "\n";
    // A line break where the text has one, unless a paragraph or a block follows.
    bool next = i + 1 < lines.size() && !isBlank(lines[i + 1]) && !isIndented(lines[i + 1]);
    if (!noFill && next) out += ".br\n";
  }
  if (noFill) out += ".fi\n";
  return out;
}

// One command: its use line as the heading, its short and long text, its flags.
std::string commandEntry(Command& cmd, bool withLong) {
  EnsureHelpFlag(cmd);
  std::string use = cmd.Run ? UseLine(cmd) : cmd.CommandPath() + std::string(texts::kCommandInUseLine);
  std::string out = fmt::format(".SS \"{}\"\n", RoffLiteral(use));
  out += textBlock(cmd.Short);
  std::string longText = text::TrimRight(cmd.Long);
  if (withLong && !longText.empty() && longText != text::TrimRight(cmd.Short)) out += ".PP\n" + textBlock(longText);
  for (const Flag* f : SortedFlags(cmd)) {
    out += ".TP\n";
    // A value in italics after the flag's name: "\fB\-\-session\fR \fIname\fR".
    std::string value = f->TakesValue() ? fmt::format(" \" \\fI{}\\fR\"", RoffLiteral(f->valueName)) : "";
    if (f->shorthand != 0) {
      out += fmt::format(".BR \\-{} \", \" \\-\\-{}{}\n", RoffLiteral(std::string(1, f->shorthand)),
                         RoffLiteral(f->name), value);
    } else if (f->TakesValue()) {
      out += fmt::format(".BR \\-\\-{}{}\n", RoffLiteral(f->name), value);
    } else {
      out += fmt::format(".B \\-\\-{}\n", RoffLiteral(f->name));
    }
    out += textBlock(FlagUsage(*f));
  }
  return out;
}

// The command and everything listed below it, depth first, in help's order.
void addCommands(Command& cmd, std::string& out) {
  for (Command* child : ListedCommands(cmd)) {
    out += commandEntry(*child, true);
    addCommands(*child, out);
  }
}

}  // namespace

std::string RoffText(std::string_view text) { return escape(text, Dashes::Options); }
std::string RoffLiteral(std::string_view text) { return escape(text, Dashes::All); }

std::string ManPageText(Command& root, const ManPage& page) {
  std::string name = root.Name();
  std::string title = name;
  for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  std::string out = fmt::format(".\\\" The manual page of {}, made from its command tree.\n", RoffText(name));
  out += fmt::format(".TH {} 1 \"{}\" \"{}\" \"User Commands\"\n", RoffLiteral(title), RoffText(page.Date),
                     RoffText(page.Source));
  // Ragged right and no hyphenation: the texts hold options and names that a reader
  // copies, and the help prints them that way too.
  out += ".ad l\n.nh\n";
  out += fmt::format(".SH NAME\n{} \\- {}\n", RoffLiteral(name), RoffText(root.Short));
  out += ".SH SYNOPSIS\n";
  out += fmt::format(".B {}\n", RoffLiteral(name));
  out += "[\\fIcommand\\fR] [\\fIflags\\fR]\n";
  out += ".SH DESCRIPTION\n";
  out += textBlock(root.Long.empty() ? root.Short : root.Long);
  out += ".SH COMMANDS\n";
  out += commandEntry(root, false);
  addCommands(root, out);
  for (const ManSection& section : page.Sections) {
    out += fmt::format(".SH \"{}\"\n", RoffText(section.Title));
    out += textBlock(section.Text);
    for (const auto& [term, text] : section.Items) {
      out += fmt::format(".TP\n.I \"{}\"\n", RoffLiteral(term));
      out += textBlock(text);
    }
  }
  return out;
}

}  // namespace cli
