// The settings record and its YAML file, ~/.tandrel/config.yaml.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "errors/errors.h"

namespace config {

struct Config {
  struct {
    std::string Prefix = "feature/";
  } Branch;
  struct {
    std::string RelativePath = "../";
  } Worktree;
  struct {
    bool ShowEmoji = true;
    std::string ColorScheme = "default";
  } UI;
  struct {
    std::string DefaultBranch = "main";
    bool AutoFetch = false;
  } Git;

  // Writes the record to the settings file (folder 0755, a new file 0600).
  errors::Status Save() const;
};

Config DefaultConfig();

// Always a usable record: on failure the defaults, with the error saying why.
struct LoadResult {
  Config config;
  std::optional<errors::Error> error;
};
LoadResult Load();

// The program's own folder in the home folder, which holds the settings file and the
// worktree store.
inline constexpr std::string_view kFolderName = ".tandrel";

// ~/.tandrel, or the relative ".tandrel" when there is no home folder.
std::string ConfigDir();
// ~/.tandrel/config.yaml, or the relative ".tandrel/config.yaml" when there is no home folder.
std::string GetConfigPath();

}  // namespace config
