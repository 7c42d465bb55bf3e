// The config command and its path and init subcommands.
#include "config/config.h"

#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {
namespace {

void showConfig(cli::Command&, const std::vector<std::string>&) {
  config::LoadResult loaded = config::Load();
  // Settings from a file that did not read cleanly would mislead: show none of them.
  if (loaded.error) {
    ui::Errorf("✗ Failed to load config: {}", loaded.error->Message());
    return;
  }
  const config::Config& c = loaded.config;
  ui::Title("⚙️  tandrel Configuration");
  ui::PlainLine();
  ui::Success("Branch:");
  ui::Infof("  Prefix: {}", c.Branch.Prefix);
  ui::PlainLine();
  ui::Success("Worktree:");
  ui::Infof("  Relative path: {}", c.Worktree.RelativePath);
  ui::PlainLine();
  ui::Success("UI:");
  ui::Infof("  Show emoji: {}", c.UI.ShowEmoji);
  ui::Infof("  Color scheme: {}", c.UI.ColorScheme);
  ui::PlainLine();
  ui::Success("Git:");
  ui::Infof("  Default branch: {}", c.Git.DefaultBranch);
  ui::Infof("  Auto fetch: {}", c.Git.AutoFetch);
  ui::PlainLine();
  ui::Infof("Config file: {}", config::GetConfigPath());
}

void showConfigPath(cli::Command&, const std::vector<std::string>&) { ui::ValueLine(config::GetConfigPath()); }

void initConfig(cli::Command&, const std::vector<std::string>&) {
  // init means "back to the defaults", without asking; what the user had set is kept
  // in a copy beside it.
  errors::Result<std::string> keptAt = config::DefaultConfig().SaveKeepingOld();
  if (!keptAt) {
    ui::Errorf("✗ Failed to create config: {}", keptAt.error().Message());
    return;
  }
  ui::Successf("✓ Created default config at: {}", config::GetConfigPath());
  ui::PlainLine();
  ui::PlainLine("You can now edit this file to customize tandrel behavior.");
  if (!keptAt->empty()) ui::Infof("💡 Your previous settings were kept in: {}", *keptAt);
}

}  // namespace

std::unique_ptr<cli::Command> newConfigCmd() {
  auto c = makeCommand("config", "Show tandrel configuration", "", cli::ArgRule::None, 0, showConfig);
  c->AddCommand(makeCommand("path", "Show config file path", "", cli::ArgRule::None, 0, showConfigPath));
  c->AddCommand(makeCommand("init", "Create default config file", "", cli::ArgRule::None, 0, initConfig));
  return c;
}

}  // namespace cmd
