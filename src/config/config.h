// The settings record and its YAML file, ~/.tandrel/config.yaml.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // Writes the record over the settings file so that nothing is lost: the file is
  // replaced in one step, and one that was there with other text is first kept beside it
  // as config.yaml.bak (config.yaml.bak.1, .2, … when that name is taken; an older copy
  // is never replaced). A file that cannot be read is neither kept nor replaced. Gives
  // the path the old file was kept at, or "" when there was nothing to keep.
  errors::Result<std::string> SaveKeepingOld() const;
  // The settings file's text for the record.
  errors::Result<std::string> Encode() const;
};

Config DefaultConfig();

// A key in the settings file that the record does not have: "ui.show_emojis", or a
// whole group's key ("colors"). `Line` counts from 1 (0 when unknown).
struct UnknownKey {
  int Line = 0;
  std::string Key;
};

// Always a usable record: on failure the defaults, with the error saying why.
struct LoadResult {
  Config config;
  std::optional<errors::Error> error;
  // The keys that were skipped, in the file's order (none when the file did not load).
  std::vector<UnknownKey> unknownKeys;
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
