// Suggestions for a word that names no command.
#include <algorithm>
#include <cctype>

#include "cli/parser.h"

namespace cli {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Single-character inserts, deletes and replacements that turn a into b.
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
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
  std::string word = lower(typed);
  std::vector<std::string> suggestions;
  for (const auto& child : cmd.Commands()) {
    if (!IsListed(*child) || IsHelpCommand(*child)) continue;
    std::string name = lower(child->Name());
    if (editDistance(word, name) <= kMaxSuggestionDistance || name.rfind(word, 0) == 0) {
      suggestions.push_back(child->Name());
    }
  }
  return suggestions;
}

}  // namespace cli
