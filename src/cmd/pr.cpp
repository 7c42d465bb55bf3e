// The pr command: push the session's branch and open a pull request.
#include <optional>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "cmd/session_helpers.h"
#include "git/repository.h"
#include "git/run.h"
#include "git/types.h"
#include "platform/env.h"
#include "platform/process.h"
#include "session/manager.h"
#include "ui/console.h"

namespace cmd {
namespace {

// A line of gh's output that starts with this is the pull request's address.
constexpr std::string_view kGitHubURLPrefix = "https://github.com/";
constexpr const char* kGitHubCLIURL = "https://cli.github.com";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// English title case: each word's first letter upper case, its other letters lower case.
// A word runs over letters, digits, "_" and "'", and over a "." between two of them, so
// "it's" and "v1.2" stay one word; bytes of other scripts are kept as they are.
std::string titleCase(std::string_view text) {
  std::string out(text);
  bool inWord = false;
  for (size_t i = 0; i < out.size(); ++i) {
    char c = out[i];
    bool wordChar = isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '\'' ||
                    (static_cast<unsigned char>(c) >= 0x80);
    if (c == '.' && inWord && i + 1 < out.size() && (isAsciiLetter(out[i + 1]) || isAsciiDigit(out[i + 1]))) {
      wordChar = true;
    }
    if (!wordChar) {
      inWord = false;
      continue;
    }
    if (isAsciiLetter(c)) {
      bool upper = !inWord;
      out[i] = upper ? static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c) : static_cast<char>(c <= 'Z' ? c - 'A' + 'a' : c);
    }
    inWord = true;
  }
  return out;
}

// Whether `branch` has commits that main lacks. Any output but "0" counts as yes. Both
// are local branches, whatever they are called: never an option, a tag or a file.
errors::Result<bool> checkBranchHasCommits(const std::string& folder, const std::string& branch) {
  platform::ProcessResult r =
      git::Run(folder, platform::OutputMode::Stdout,
               {"rev-list", "--count", "--end-of-options", "refs/heads/main..refs/heads/" + branch, "--"});
  if (!r.ok()) return *r.error;
  return git::TrimSpace(r.output) != "0";
}

// Pushes the branch to origin with git's own progress and messages on the terminal. The
// branch goes as a full refspec after the options' end, so no name (--mirror, --delete,
// a tag's) can make the push do anything but send this one branch.
errors::Status pushBranch(const std::string& folder, const std::string& branch) {
  const std::string ref = "refs/heads/" + branch;
  platform::ProcessResult r =
      git::Run(folder, platform::OutputMode::Terminal, {"push", "-u", "--end-of-options", "origin", ref + ":" + ref});
  if (!r.ok()) return *r.error;
  return {};
}

// Asks gh for the pull request and returns the address it printed (its whole output
// when no line is a GitHub address).
errors::Result<std::string> createPRWithGH(const std::string& folder, const std::string& sessionName) {
  std::string title = sessionName;
  for (char& c : title) {
    if (c == '-') c = ' ';
  }
  title = titleCase(title);
  std::string body = "Created from tandrel session: " + sessionName;

  platform::ProcessResult r = platform::RunProcess(
      "gh", {"pr", "create", "--title", title, "--body", body, "--web"}, folder, platform::OutputMode::Stdout);
  if (!r.ok()) return *r.error;

  size_t start = 0;
  while (start <= r.output.size()) {
    size_t end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    std::string line = git::TrimSpace(std::string_view(r.output).substr(start, end - start));
    if (startsWith(line, kGitHubURLPrefix)) return line;
    start = end + 1;
  }
  return r.output;
}

// A single web address: http(s), then no blank or control character anywhere.
bool isWebAddress(std::string_view address) {
  if (!startsWith(address, "https://") && !startsWith(address, "http://")) return false;
  for (char c : address) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  }
  return true;
}

bool programExists(const std::string& name) {
  return platform::RunProcess("which", {name}, "", platform::OutputMode::Silent).ok();
}

// Opens the address with the system's opener: open, xdg-open, or cmd's start.
errors::Status openInBrowser(const std::string& address) {
  std::string program;
  std::vector<std::string> args;
  if (programExists("open")) {
    program = "open";
  } else if (programExists("xdg-open")) {
    program = "xdg-open";
  } else if (programExists("cmd")) {
    program = "cmd";
    args = {"/c", "start"};
  } else {
    return errors::Error("unable to detect platform to open browser");
  }
  // The opener would act on whatever it is handed (a file, an option, a command for
  // cmd), so only a web address goes to it.
  std::string url = git::TrimSpace(address);
  if (!isWebAddress(url)) return errors::Error("not a web address");
  args.push_back(url);
  platform::ProcessResult r = platform::RunProcess(program, args, "", platform::OutputMode::Silent);
  if (!r.ok()) return *r.error;
  return {};
}

void createPullRequest(cli::Command&, const std::vector<std::string>&) {
  std::optional<std::string> cwd = currentDirOrReport();
  if (!cwd) return;
  const std::string& currentDir = *cwd;

  if (platform::LookPath("gh").empty()) {
    ui::Error("✗ GitHub CLI (gh) is not installed or not in PATH");
    ui::Infof("  Install GitHub CLI: {}", kGitHubCLIURL);
    return;
  }

  if (!git::IsGitRepository(currentDir)) {
    ui::Error("✗ Not in a git repository");
    return;
  }

  auto branchResult = git::GetCurrentBranch(currentDir);
  if (!branchResult) {
    ui::Errorf("✗ Failed to get current branch: {}", branchResult.error().Message());
    return;
  }
  const std::string& branch = *branchResult;
  if (branch == "main" || branch == "master") {
    ui::Error("✗ Cannot create PR from main/master branch");
    ui::Info("  Switch to a feature branch first using 'tandrel list'");
    return;
  }

  session::Manager manager = session::NewManager(currentDir);
  auto sessions = manager.ListSessions();
  if (!sessions) {
    ui::Errorf("✗ Failed to list sessions: {}", sessions.error().Message());
    return;
  }
  std::optional<git::SessionInfo> currentSession;
  for (const git::SessionInfo& s : *sessions) {
    if (platform::SamePath(s.Path, currentDir)) {
      currentSession = s;
      break;
    }
  }
  if (!currentSession) {
    ui::Error("✗ Not in a tandrel session directory");
    ui::Info("  Use 'tandrel list' to enter a session first");
    return;
  }

  ui::Titlef("🚀 Creating pull request for session: {}", currentSession->Name);
  ui::Infof("  Branch: {}", branch);

  auto hasCommits = checkBranchHasCommits(currentDir, branch);
  if (!hasCommits) {
    ui::Errorf("✗ Failed to check branch commits: {}", hasCommits.error().Message());
    return;
  }
  if (!*hasCommits) {
    ui::Error("✗ No commits found on this branch");
    ui::Info("  Make some commits before creating a PR");
    return;
  }

  ui::Info("📤 Pushing branch to remote...");
  if (auto st = pushBranch(currentDir, branch); !st) {
    ui::Errorf("✗ Failed to push branch: {}", st.error().Message());
    return;
  }

  ui::Info("📝 Creating pull request...");
  auto url = createPRWithGH(currentDir, currentSession->Name);
  if (!url) {
    ui::Errorf("✗ Failed to create PR: {}", url.error().Message());
    return;
  }

  ui::Success("✓ Pull request created successfully!");
  ui::Infof("  URL: {}", *url);
  ui::Info("🌐 Opening PR in browser...");

  if (auto st = openInBrowser(*url); !st) {
    ui::Errorf("✗ Failed to open browser: {}", st.error().Message());
    ui::Info("  You can manually open the URL above");
  }
}

}  // namespace

std::unique_ptr<cli::Command> newPRCmd() {
  return makeCommand("pr", "Create a pull request for the current session", "", cli::ArgRule::None, 0,
                     createPullRequest);
}

}  // namespace cmd
