// The part of running a shell command that is the same everywhere: the environment.
#include "platform/shell_command.h"

#include <algorithm>

namespace platform {

// Copies the entries whose names appear in neither list of changes, in their order, then appends
// the set ones; `same` decides whether two names match.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& env, const EnvChanges& changes,
                                            bool (*same)(std::string_view, std::string_view)) {
  auto named = [&](const std::string& entry, const std::string& name) {
    // The search skips the first character, so "=C:=C:\work" has the name "=C:" rather than an
    // empty one.
    size_t eq = entry.find('=', entry.empty() ? 0 : 1);
    return eq != std::string::npos && same(std::string_view(entry).substr(0, eq), name);
  };
  auto changed = [&](const std::string& entry) {
    for (const std::string& name : changes.Unset) {
      if (named(entry, name)) return true;
    }
    for (const auto& [name, value] : changes.Set) {
      if (named(entry, name)) return true;
    }
    return false;
  };
  std::vector<std::string> out;
  for (const std::string& entry : env) {
    if (!changed(entry)) out.push_back(entry);
  }
  // Appended without the filter, so a name in both lists survives, and one set twice appears
  // twice.
  for (const auto& [name, value] : changes.Set) out.push_back(name + "=" + value);
  return out;
}

}  // namespace platform
