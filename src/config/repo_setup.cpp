// Reading a repository's own setup files: .tandrel.yaml (and its local twin) and the
// include file in gitignore syntax.
#include "config/repo_setup.h"

#include <fmt/core.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <optional>

#include "platform/file_copy.h"
#include "platform/file_errors.h"
#include "text/text.h"

namespace config {
namespace {

// "<path>:<line>:<column>: <reason>", the place counted from 1.
errors::Error at(const std::string& path, const YAML::Mark& mark, std::string_view reason) {
  if (mark.is_null()) return errors::Error(fmt::format("{}: {}", path, reason));
  return errors::Error(fmt::format("{}:{}:{}: {}", path, mark.line + 1, mark.column + 1, reason));
}

const char* shapeName(const YAML::Node& node) {
  if (node.IsSequence()) return "a list";
  if (node.IsMap()) return "a group";
  if (node.IsNull()) return "empty";
  return "a single value";
}

// A key's list of texts; an empty key is an empty list.
errors::Status readList(const std::string& path, const YAML::Node& key, const YAML::Node& value,
                        std::vector<std::string>& into) {
  if (value.IsNull()) return {};
  const std::string name = key.Scalar();
  if (!value.IsSequence()) {
    return at(path, value.Mark(), fmt::format("{} must be a list of texts, not {}", name, shapeName(value)));
  }
  for (const YAML::Node& item : value) {
    // An empty entry has no place of its own (the reader puts it where the next one
    // begins): the list's place is told.
    if (item.IsNull()) return at(path, value.Mark(), fmt::format("an entry of {} is empty", name));
    if (!item.IsScalar()) {
      return at(path, item.Mark(), fmt::format("each entry of {} must be a text, not {}", name, shapeName(item)));
    }
    if (text::Trim(item.Scalar()).empty()) return at(path, item.Mark(), fmt::format("an entry of {} is empty", name));
    into.push_back(item.Scalar());
  }
  return {};
}

errors::Status checkPatterns(const std::string& path, const YAML::Node& list) {
  if (!list.IsSequence()) return {};
  for (const YAML::Node& item : list) {
    if (std::string problem = CopyPatternProblem(item.Scalar()); !problem.empty()) {
      return at(path, item.Mark(), problem);
    }
  }
  return {};
}

// What keeps the file at `path` from being read as a setup file; nothing when it may be.
std::optional<std::string> fileProblem(const std::string& path) {
  platform::EntryFacts facts = platform::LookAt(path);
  using Type = platform::EntryFacts::Type;
  if (facts.type == Type::Link) return "a symbolic link, which is not followed; only a regular file is read";
  if (facts.type != Type::File) return "not a regular file";
  if (facts.size > kMaxRepoSetupFileSize) return "larger than " + platform::SizeText(kMaxRepoSetupFileSize);
  return std::nullopt;
}

errors::Result<std::string> readFile(const std::string& path) {
  if (std::optional<std::string> problem = fileProblem(path)) {
    return errors::Error(fmt::format("{}: {}", path, *problem));
  }
  // Refuses, too, what was put in the file's place since it was looked at.
  return platform::ReadRegularFileNoFollow(path, kMaxRepoSetupFileSize);
}

}  // namespace

std::string CopyPatternProblem(std::string_view pattern) {
  std::string_view p = pattern;
  if (p.starts_with('!')) p.remove_prefix(1);
  if (text::Trim(std::string(p)).empty()) return "an empty pattern";
  // A pattern names places inside the main worktree; one that reads as a place elsewhere
  // on the disk is refused rather than read as one anchored at the worktree's root.
  const bool driveLetter = p.size() >= 2 && p[1] == ':' &&
                           ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
  // A single leading backslash is gitignore's escape ("\\!name"); two begin a network path.
  if (p.starts_with('/') || p.starts_with("\\\\") || p.starts_with('~') || driveLetter) {
    return fmt::format("pattern \"{}\" is absolute; patterns are relative to the main worktree", pattern);
  }
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = p.size();
    if (p.substr(start, end - start) == "..") {
      return fmt::format("pattern \"{}\" climbs out with \"..\"; patterns stay inside the main worktree", pattern);
    }
    start = end + 1;
  }
  return {};
}

errors::Result<RepoSetupFile> ParseRepoSetupFile(std::string_view text, const std::string& path) {
  RepoSetupFile file;
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::DeepRecursion& e) {
    return at(path, e.mark, "nested too deeply");
  } catch (const YAML::Exception& e) {
    return at(path, e.mark, e.msg);
  }
  if (!root.IsDefined() || root.IsNull()) return file;
  if (!root.IsMap()) {
    return at(path, root.Mark(), fmt::format("the file must be a group of keys (copy, setup, teardown), not {}",
                                             shapeName(root)));
  }
  for (const auto& entry : root) {
    const YAML::Node& key = entry.first;
    const YAML::Node& value = entry.second;
    const std::string name = key.IsScalar() ? key.Scalar() : std::string();
    if (name == "copy") {
      TRY(readList(path, key, value, file.Copy));
      TRY(checkPatterns(path, value));
    } else if (name == "setup") {
      TRY(readList(path, key, value, file.Setup));
    } else if (name == "teardown") {
      TRY(readList(path, key, value, file.Teardown));
    } else {
      const YAML::Mark mark = key.Mark();
      file.Warnings.push_back(fmt::format("{}:{}:{}: unknown key \"{}\", ignored", path, mark.line + 1,
                                          mark.column + 1, name));
    }
  }
  return file;
}

errors::Result<RepoSetupFile> LoadRepoSetupFile(const std::string& path) {
  TRY_ASSIGN(std::string text, readFile(path));
  return ParseRepoSetupFile(text, path);
}

errors::Result<std::vector<std::string>> ParseIncludeFile(std::string_view text, const std::string& path) {
  std::vector<std::string> patterns;
  int line = 0;
  for (std::string_view rest = text; !rest.empty();) {
    size_t end = rest.find('\n');
    std::string_view raw = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++line;
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    // git's own reading: a "#" begins a comment only at the start of a line, and
    // trailing blanks count only when escaped.
    if (raw.empty() || raw.starts_with('#')) continue;
    std::string pattern(raw);
    while (!pattern.empty() && pattern.back() == ' ' && !(pattern.size() >= 2 && pattern[pattern.size() - 2] == '\\')) {
      pattern.pop_back();
    }
    if (pattern.empty()) continue;
    if (std::string problem = CopyPatternProblem(pattern); !problem.empty()) {
      return errors::Error(fmt::format("{}:{}:1: {}", path, line, problem));
    }
    patterns.push_back(std::move(pattern));
  }
  return patterns;
}

errors::Result<std::vector<std::string>> LoadIncludeFile(const std::string& path) {
  TRY_ASSIGN(std::string text, readFile(path));
  return ParseIncludeFile(text, path);
}

}  // namespace config
