// Reading and writing the settings file, ~/.tandrel/config.yaml.
#include "config/config.h"

#include <fmt/core.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <functional>
#include <regex>

#include "platform/env.h"
#include "platform/files.h"

namespace config {
namespace {

constexpr size_t kMaxFileSize = 1024 * 1024;

// Where a node sits in the file, for error texts ("line 6: "), or nothing when unknown.
std::string at(const YAML::Node& node) {
  const YAML::Mark mark = node.Mark();
  return mark.is_null() ? std::string() : fmt::format("line {}: ", mark.line + 1);
}

const char* shapeName(const YAML::Node& node) {
  if (node.IsSequence()) return "a list";
  if (node.IsMap()) return "a group";
  return "a single value";
}

using Problem = std::optional<std::string>;

// A key with no value leaves the field's default in place.
Problem readText(const YAML::Node& value, std::string_view name, std::string& field) {
  if (value.IsNull()) return {};
  if (!value.IsScalar()) return fmt::format("{}{} must be a text, not {}", at(value), name, shapeName(value));
  field = value.Scalar();
  return {};
}

Problem readBool(const YAML::Node& value, std::string_view name, bool& field) {
  if (value.IsNull()) return {};
  if (!value.IsScalar()) return fmt::format("{}{} must be true or false, not {}", at(value), name, shapeName(value));
  // YAML 1.1's words for the two values, as hand-written files often use them.
  static const char* const kTrue[] = {"true", "True", "TRUE", "yes", "Yes", "YES", "on", "On", "ON", "y", "Y"};
  static const char* const kFalse[] = {"false", "False", "FALSE", "no", "No", "NO", "off", "Off", "OFF", "n", "N"};
  const std::string& word = value.Scalar();
  for (const char* t : kTrue) {
    if (word == t) {
      field = true;
      return {};
    }
  }
  for (const char* f : kFalse) {
    if (word == f) {
      field = false;
      return {};
    }
  }
  return fmt::format("{}{} must be true or false, not \"{}\"", at(value), name, word);
}

// Where a key the record does not have was found.
int lineOf(const YAML::Node& node) {
  const YAML::Mark mark = node.Mark();
  return mark.is_null() ? 0 : mark.line + 1;
}

using FieldReader = std::function<Problem(const YAML::Node& key, const YAML::Node& value)>;

// Hands each field of a group to `read`; an absent or empty group keeps every default.
Problem readGroup(const YAML::Node& group, std::string_view name, const FieldReader& read) {
  if (group.IsNull()) return {};
  if (!group.IsMap()) return fmt::format("{}{} must be a group of settings, not {}", at(group), name, shapeName(group));
  for (const auto& entry : group) {
    if (Problem p = read(entry.first, entry.second)) return p;
  }
  return {};
}

// Fills `c` from the document; keys the record does not have are skipped and listed in
// `unknown` (a whole unknown group once, by its own key).
Problem decode(const YAML::Node& doc, Config& c, std::vector<UnknownKey>& unknown) {
  if (doc.IsNull()) return {};
  if (!doc.IsMap()) return fmt::format("{}the file must hold groups of settings, not {}", at(doc), shapeName(doc));
  for (const auto& entry : doc) {
    const std::string& key = entry.first.Scalar();
    const YAML::Node& group = entry.second;
    // Notes a field of this group that the record does not have.
    auto skip = [&](const YAML::Node& k) -> Problem {
      unknown.push_back({lineOf(k), key + "." + k.Scalar()});
      return {};
    };
    Problem p;
    if (key == "branch") {
      p = readGroup(group, key, [&](const YAML::Node& k, const YAML::Node& v) -> Problem {
        return k.Scalar() == "prefix" ? readText(v, "branch.prefix", c.Branch.Prefix) : skip(k);
      });
    } else if (key == "worktree") {
      p = readGroup(group, key, [&](const YAML::Node& k, const YAML::Node& v) -> Problem {
        return k.Scalar() == "relative_path" ? readText(v, "worktree.relative_path", c.Worktree.RelativePath)
                                             : skip(k);
      });
    } else if (key == "ui") {
      p = readGroup(group, key, [&](const YAML::Node& k, const YAML::Node& v) -> Problem {
        if (k.Scalar() == "show_emoji") return readBool(v, "ui.show_emoji", c.UI.ShowEmoji);
        if (k.Scalar() == "color_scheme") return readText(v, "ui.color_scheme", c.UI.ColorScheme);
        return skip(k);
      });
    } else if (key == "git") {
      p = readGroup(group, key, [&](const YAML::Node& k, const YAML::Node& v) -> Problem {
        if (k.Scalar() == "default_branch") return readText(v, "git.default_branch", c.Git.DefaultBranch);
        if (k.Scalar() == "auto_fetch") return readBool(v, "git.auto_fetch", c.Git.AutoFetch);
        return skip(k);
      });
    } else {
      unknown.push_back({lineOf(entry.first), key});
    }
    if (p) return p;
  }
  return {};
}

// Whether a plain scalar with this text would be read back by YAML as something other
// than a text (null, a boolean, a number, a date, a merge key), so it must be quoted.
bool readsAsNonText(const std::string& s) {
  // Numbers, dates and the reserved words are short; the pattern matcher recurses once
  // per character, so long texts must not reach it.
  if (s.size() > 256) return false;
  static const std::regex kNonText(
      "|~|null|Null|NULL"
      "|y|Y|yes|Yes|YES|n|N|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF"
      "|[-+]?(0b[01_]+|0o?[0-7_]+|0x[0-9a-fA-F_]+|[0-9][0-9_]*|[1-9][0-9_]*(:[0-5]?[0-9])+)"
      "|[-+]?(\\.[0-9_]+|[0-9][0-9_]*(\\.[0-9_]*)?)([eE][-+]?[0-9]+)?"
      "|[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*"
      "|[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)"
      "|[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}([Tt \\t].*)?"
      "|<<|=");
  return std::regex_match(s, kNonText);
}

void emitText(YAML::Emitter& out, const std::string& key, const std::string& value) {
  out << YAML::Key << key << YAML::Value;
  // The emitter quotes texts that hold YAML's own characters; texts that would read
  // back as another type it leaves plain, so those are quoted here.
  if (readsAsNonText(value)) out << YAML::DoubleQuoted;
  out << value;
}

}  // namespace

Config DefaultConfig() { return Config{}; }

std::string ConfigDir() {
  errors::Result<std::string> home = platform::HomeDir();
  return platform::JoinPath({home ? *home : std::string(), kFolderName});
}

std::string GetConfigPath() { return platform::JoinPath({ConfigDir(), "config.yaml"}); }

LoadResult Load() {
  if (!platform::HomeDir()) return {DefaultConfig(), std::nullopt, {}};
  const std::string path = GetConfigPath();
  if (platform::IsNotExist(path)) return {DefaultConfig(), std::nullopt, {}};

  // Settings are a few lines; anything bigger is not a settings file, and must not hold
  // every command up or fill the memory.
  errors::Result<std::string> text = platform::ReadWholeFile(path, kMaxFileSize);
  if (!text) return {DefaultConfig(), text.error(), {}};

  Config c = DefaultConfig();
  std::vector<UnknownKey> unknown;
  Problem problem;
  try {
    problem = decode(YAML::Load(*text), c, unknown);
  } catch (const YAML::DeepRecursion& e) {
    // The reader's own text for this ("bad file") would send the user looking elsewhere.
    problem = fmt::format("line {}, column {}: nested too deeply", e.mark.line + 1, e.mark.column + 1);
  } catch (const YAML::Exception& e) {
    problem =
        e.mark.is_null() ? e.msg : fmt::format("line {}, column {}: {}", e.mark.line + 1, e.mark.column + 1, e.msg);
  }
  // Half a file's settings would be a guess: on any problem, none of them count.
  if (problem) return {DefaultConfig(), errors::Error(fmt::format("{}: {}", path, *problem)), {}};

  const Config defaults = DefaultConfig();
  if (c.Branch.Prefix.empty()) c.Branch.Prefix = defaults.Branch.Prefix;
  if (c.Worktree.RelativePath.empty()) c.Worktree.RelativePath = defaults.Worktree.RelativePath;
  if (c.UI.ColorScheme.empty()) c.UI.ColorScheme = defaults.UI.ColorScheme;
  if (c.Git.DefaultBranch.empty()) c.Git.DefaultBranch = defaults.Git.DefaultBranch;
  return {c, std::nullopt, std::move(unknown)};
}

errors::Result<std::string> Config::Encode() const {
  try {
    YAML::Emitter out;
    out.SetIndent(4);
    out << YAML::BeginMap;
    out << YAML::Key << "branch" << YAML::Value << YAML::BeginMap;
    emitText(out, "prefix", Branch.Prefix);
    out << YAML::EndMap;
    out << YAML::Key << "worktree" << YAML::Value << YAML::BeginMap;
    emitText(out, "relative_path", Worktree.RelativePath);
    out << YAML::EndMap;
    out << YAML::Key << "ui" << YAML::Value << YAML::BeginMap;
    out << YAML::Key << "show_emoji" << YAML::Value << UI.ShowEmoji;
    emitText(out, "color_scheme", UI.ColorScheme);
    out << YAML::EndMap;
    out << YAML::Key << "git" << YAML::Value << YAML::BeginMap;
    emitText(out, "default_branch", Git.DefaultBranch);
    out << YAML::Key << "auto_fetch" << YAML::Value << Git.AutoFetch;
    out << YAML::EndMap;
    out << YAML::EndMap;
    if (!out.good()) return errors::Error("failed to encode config: " + out.GetLastError());
    return std::string(out.c_str(), out.size()) + "\n";
  } catch (const YAML::Exception& e) {
    return errors::Error(std::string("failed to encode config: ") + e.what());
  }
}

namespace {

// The config directory, made when missing; the record's text for the settings file.
errors::Result<std::string> prepareSave(const Config& c) {
  TRY_ASSIGN(std::string home, platform::HomeDir());
  TRY(platform::MakeDirs(platform::JoinPath({home, kFolderName}), 0755));
  return c.Encode();
}

}  // namespace

errors::Status Config::Save() const {
  TRY_ASSIGN(std::string text, prepareSave(*this));
  return platform::WriteWholeFile(GetConfigPath(), text, 0600);
}

errors::Result<std::string> Config::SaveKeepingOld() const {
  TRY_ASSIGN(std::string text, prepareSave(*this));
  const std::string path = GetConfigPath();
  std::string keptAt;
  if (!platform::IsNotExist(path)) {
    // What cannot be read cannot be kept, so it is not replaced either.
    errors::Result<std::string> old = platform::ReadWholeFile(path, kMaxFileSize);
    if (!old) return errors::Wrap(old.error(), "could not keep the settings file");
    if (*old != text) {
      errors::Result<std::string> kept = platform::WriteNewFile(path + ".bak", *old, 0600);
      if (!kept) return errors::Wrap(kept.error(), "could not keep the settings file");
      keptAt = *kept;
    }
  }
  TRY(platform::ReplaceWholeFile(path, text, 0600));
  return keptAt;
}

}  // namespace config
