// The checkout command on a pull request: "pr:<number>" or the request's web address.
// gh tells the head branch, its repository and the title; the manager makes the session.
#include <optional>
#include <string>
#include <vector>

#include "cmd/checkout.h"
#include "cmd/session_helpers.h"
#include "cmd/json_object.h"
#include "platform/process.h"
#include "session/pull_request.h"
#include "text/text.h"
#include "ui/console.h"
#include "ui/visible.h"

namespace cmd {
namespace {

constexpr const char* kGhFields = "headRefName,headRepository,headRepositoryOwner,isCrossRepository,title,url";

// gh's reason, two spaces in from the left, a line at a time.
void printGhLines(std::string_view said) {
  for (std::string_view raw : text::Lines(said)) {
    std::string_view line = text::TrimView(raw);
    if (!line.empty()) ui::PlainLine(fmt::format("  {}", line));
  }
}

// Asks gh about the pull request `selector` (its number or its address); prints why
// when gh cannot tell.
std::optional<session::PullRequest> askGh(const std::string& folder, int number, const std::string& selector) {
  platform::ProcessResult r =
      platform::RunProcess("gh", {"pr", "view", selector, "--json", kGhFields}, folder, platform::OutputMode::Separate);
  if (!r.ok()) {
    ui::Errorf("✗ Failed to read pull request #{}: {}", number, r.error->Message());
    printGhLines(r.errorOutput);
    return std::nullopt;
  }
  errors::Result<std::map<std::string, std::string>> fields = cmd::ReadJsonObject(r.output);
  if (!fields || !fields->contains("headRefName") || !fields->contains("url")) {
    ui::Errorf("✗ Failed to read pull request #{}: gh gave no head branch", number);
    printGhLines(r.output);
    return std::nullopt;
  }
  auto field = [&](const std::string& name) {
    auto it = fields->find(name);
    return it == fields->end() ? std::string() : it->second;
  };
  session::PullRequest pr;
  pr.Number = number;
  pr.URL = field("url");
  pr.Title = field("title");
  pr.HeadBranch = field("headRefName");
  pr.HeadOwner = field("headRepositoryOwner.login");
  pr.HeadRepo = field("headRepository.name");
  pr.CrossRepository = field("isCrossRepository") == "true";
  // The address gh gave must be the request asked for.
  std::optional<session::PullRequestAddress> address = session::ParsePullRequestAddress(pr.URL);
  if (!address || address->Number != number) {
    ui::Errorf("✗ Failed to read pull request #{}: gh answered for another address: {}", number, pr.URL);
    return std::nullopt;
  }
  return pr;
}

}  // namespace

bool IsPullRequestArgument(const std::string& arg) { return arg.starts_with("pr:") || arg.starts_with("https://"); }

void checkoutPullRequest(session::Manager& manager, const std::string& arg, const session::RepoSetup& setup) {
  int number = 0;
  std::string selector;
  if (std::optional<int> n = session::ParsePullRequestNumber(arg)) {
    number = *n;
    selector = std::to_string(number);
  } else if (std::optional<session::PullRequestAddress> address = session::ParsePullRequestAddress(arg)) {
    number = address->Number;
    // The address as gh reads it, whatever tail it had.
    selector =
        "https://" + address->Host + "/" + address->Owner + "/" + address->Repo + "/pull/" + std::to_string(number);
  } else {
    ui::Errorf("✗ Not a pull request: {}", arg);
    ui::Info("  Name one as pr:<number> or https://<host>/<owner>/<repo>/pull/<number>");
    return;
  }

  if (platform::LookPath("gh").empty()) {
    ui::Error("✗ GitHub CLI (gh) is not installed or not in PATH");
    ui::Info("  Install GitHub CLI: https://cli.github.com");
    return;
  }
  std::optional<session::PullRequest> pr = askGh(manager.Folder(), number, selector);
  if (!pr) return;

  std::string branch;
  bool madeBranch = false;
  errors::Result<session::SessionInfo> opened = manager.CheckoutPullRequest(*pr, branch, madeBranch);
  if (!opened) {
    printCheckoutRefusal(manager, branch, opened.error());
    return;
  }
  // The title stays on its line, whatever it holds.
  ui::Successf("✓ Checked out pull request #{}: {}", number, ui::Visible(pr->Title, ui::Breaks::Escape));
  printOpenedSession(manager, *opened, {}, setup, madeBranch);
}

}  // namespace cmd
