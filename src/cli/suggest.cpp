// Suggestions for a word that names no command.
#include <algorithm>

#include "cli/parser.h"
#include "text/text.h"

namespace cli {
namespace {

// Single-character inserts, deletes and replacements that turn a into b.
size_t editDistance(const std::string& a, const std::string& b) {
  // One row of the edit table is enough: after round i, row[j] is the distance from a's first i
  // bytes to b's first j.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's value at j - 1, which the update overwrites before the replacement
    // cost needs it.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[b.size()];
}

constexpr size_t kMaxSuggestionDistance = 2;

}  // namespace

std::vector<std::string> SuggestionsFor(const Command& cmd, std::string_view typed) {
  std::string word = text::AsciiLower(typed);
  std::vector<std::string> suggestions;
  for (const auto& child : cmd.Commands()) {
    if (!IsListed(*child) || IsHelpCommand(*child)) continue;
    std::string name = text::AsciiLower(child->Name());
    // The prefix test catches short beginnings: "check" is three edits from "checkout" but still
    // suggests it. An empty word is a prefix of every name.
    if (editDistance(word, name) <= kMaxSuggestionDistance || name.rfind(word, 0) == 0) {
      suggestions.push_back(child->Name());
    }
  }
  return suggestions;
}

}  // namespace cli
