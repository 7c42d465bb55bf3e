// The pr command: push the session's branch and open a pull request.
#include <optional>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "cmd/session_helpers.h"
#include "platform/browser.h"
#include "platform/process.h"
#include "session/manager.h"
#include "text/text.h"
#include "ui/console.h"

namespace cmd {
namespace {

// A line of gh's output that starts with this is the pull request's address.
constexpr std::string_view kGitHubURLPrefix = "https://github.com/";
constexpr const char* kGitHubCLIURL = "https://cli.github.com";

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

// The pull request's address in gh's output: the first line that starts with GitHub's
// address, else the first line that is a web address (a GitHub Enterprise host); empty
// when there is none.
std::string findAddress(std::string_view output) {
  std::string_view other;
  for (std::string_view raw : text::Lines(output)) {
    std::string_view line = text::TrimView(raw);
    if (line.starts_with(kGitHubURLPrefix)) return std::string(line);
    if (other.empty() && platform::IsWebAddress(line)) other = line;
  }
  return std::string(other);
}

// What a gh run gave: the address, or why there is none with gh's own words.
struct GhOutcome {
  std::string address;
  std::optional<errors::Error> error;
  std::string reason;  // gh's text to show under the failure, trimmed
  bool alreadyExists = false;
};

// Runs gh in `folder` and takes the address from its standard output. When gh fails, its
// standard error says why; when it prints no address, all it said is kept.
GhOutcome runGh(const std::string& folder, const std::vector<std::string>& args) {
  // Standard input is empty, so gh never stops to ask anything.
  platform::ProcessResult r = platform::RunProcess("gh", args, folder, platform::OutputMode::Separate);
  GhOutcome outcome;
  if (!r.ok()) {
    outcome.error = *r.error;
    outcome.reason = text::Trim(r.errorOutput);
    // gh's messages are not translated.
    outcome.alreadyExists = r.errorOutput.find("already exists") != std::string::npos;
    return outcome;
  }
  outcome.address = findAddress(r.output);
  if (outcome.address.empty()) {
    outcome.error = errors::Error("no pull request address in gh's output");
    outcome.reason = text::Trim(text::Trim(r.output) + "\n" + text::Trim(r.errorOutput));
  }
  return outcome;
}

// Asks gh to create the pull request for `branch` and gives the address it printed.
GhOutcome createPRWithGH(const std::string& folder, const std::string& branch, const std::string& sessionName) {
  std::string title = sessionName;
  for (char& c : title) {
    if (c == '-') c = ' ';
  }
  title = titleCase(title);
  std::string body = "Created from tandrel session: " + sessionName;
  // --head names the branch, so gh does not ask where to push it; one word with the
  // name, so a name that looks like an option is still read as the value.
  return runGh(folder, {"pr", "create", "--title", title, "--body", body, "--head=" + branch});
}

// The address of the pull request that already exists for the folder's branch.
GhOutcome findExistingPR(const std::string& folder) {
  return runGh(folder, {"pr", "view", "--json", "url", "-q", ".url"});
}

// A failure line, then what gh said, two spaces in from the left.
void printGhFailure(std::string_view line, const GhOutcome& outcome) {
  ui::Errorf("{}{}", line, outcome.error->Message());
  for (std::string_view raw : text::Lines(outcome.reason)) {
    std::string_view gh = text::TrimView(raw);
    if (!gh.empty()) ui::PlainLine(fmt::format("  {}", gh));
  }
}

// The address, and the browser opened on it.
void openPullRequest(const std::string& address) {
  ui::Infof("  URL: {}", address);
  ui::Info("🌐 Opening PR in browser...");

  if (auto st = platform::OpenInBrowser(address); !st) {
    ui::Errorf("✗ Failed to open browser: {}", st.error().Message());
    ui::Info("  You can manually open the URL above");
  }
}

// A branch checkout made for a pull request: its commits go to the request's head branch,
// and the request is the one that is there.
void continuePullRequest(session::Manager& manager, const std::string& branch, const session::PullRequestBranch& pr) {
  ui::Info("📤 Pushing branch to remote...");
  if (auto st = manager.PushPullRequestBranch(branch, pr); !st) {
    ui::Errorf("✗ Failed to push branch: {}", st.error().Message());
    return;
  }
  ui::Success("✓ Found the existing pull request");
  openPullRequest(pr.URL);
}

void createPullRequest(cli::Command&, const std::vector<std::string>&) {
  std::optional<session::Manager> opened = managerForCurrentDir();
  if (!opened) return;
  session::Manager& manager = *opened;
  const std::string& currentDir = manager.Folder();

  if (platform::LookPath("gh").empty()) {
    ui::Error("✗ GitHub CLI (gh) is not installed or not in PATH");
    ui::Infof("  Install GitHub CLI: {}", kGitHubCLIURL);
    return;
  }

  auto branchResult = manager.GetCurrentBranch();
  if (!branchResult) {
    if (!reportedOutsideRepository(branchResult.error())) {
      ui::Errorf("✗ Failed to get current branch: {}", branchResult.error().Message());
    }
    return;
  }
  const std::string& branch = *branchResult;
  // The repository's own main branch, whatever it is called; main and master never.
  errors::Result<std::string> mainBranch = manager.MainBranch();
  if (branch == "main" || branch == "master" || (mainBranch.ok() && branch == *mainBranch)) {
    ui::Error("✗ Cannot create PR from main/master branch");
    ui::Info("  Switch to a feature branch first using 'tandrel list'");
    return;
  }

  // Anywhere inside the session's folder, its subfolders too.
  errors::Result<std::optional<session::SessionInfo>> found = manager.EnclosingSession();
  if (!found) {
    ui::Errorf("✗ Failed to list sessions: {}", found.error().Message());
    return;
  }
  const std::optional<session::SessionInfo>& currentSession = *found;
  if (!currentSession) {
    ui::Error("✗ Not in a tandrel session directory");
    ui::Info("  Use 'tandrel list' to enter a session first");
    return;
  }

  ui::Titlef("🚀 Creating pull request for session: {}", currentSession->Name);
  ui::Infof("  Branch: {}", branch);

  auto hasCommits = manager.BranchHasCommits(branch);
  if (!hasCommits) {
    ui::Errorf("✗ Failed to check branch commits: {}", hasCommits.error().Message());
    return;
  }
  if (!*hasCommits) {
    ui::Error("✗ No commits found on this branch");
    ui::Info("  Make some commits before creating a PR");
    return;
  }

  errors::Result<std::optional<session::PullRequestBranch>> made = manager.PullRequestOf(branch);
  if (!made) {
    ui::Errorf("✗ Failed to read the branch's settings: {}", made.error().Message());
    return;
  }
  if (*made) {
    continuePullRequest(manager, branch, **made);
    return;
  }

  ui::Info("📤 Pushing branch to remote...");
  if (auto st = manager.PushBranch(branch); !st) {
    ui::Errorf("✗ Failed to push branch: {}", st.error().Message());
    return;
  }

  ui::Info("📝 Creating pull request...");
  GhOutcome pr = createPRWithGH(currentDir, branch, currentSession->Name);
  if (pr.error) {
    printGhFailure("✗ Failed to create PR: ", pr);
    // The user wanted the pull request; when there already is one, that is it.
    if (!pr.alreadyExists) return;
    pr = findExistingPR(currentDir);
    if (pr.error) {
      printGhFailure("✗ Failed to find the existing pull request: ", pr);
      return;
    }
    // The pull request the user asked for is there after all: the run succeeded.
    ui::ForgetReportedFailure();
    ui::Success("✓ Found the existing pull request");
  } else {
    ui::Success("✓ Pull request created successfully!");
  }
  openPullRequest(pr.address);
}

}  // namespace

std::unique_ptr<cli::Command> newPRCmd() {
  return makeCommand("pr", "Create a pull request for the current session", "", cli::ArgRule::None, 0,
                     createPullRequest);
}

}  // namespace cmd
