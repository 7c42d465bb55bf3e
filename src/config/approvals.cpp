// Reading and writing the approvals file.
#include "config/approvals.h"

#include <fmt/core.h>
#include <yaml-cpp/yaml.h>

#include "config/config.h"
#include "platform/env.h"
#include "platform/files.h"

namespace config {
namespace {

constexpr size_t kMaxApprovalsSize = 4 * 1024 * 1024;
constexpr const char* kHeader = "# Setup and teardown commands you approved, per repository (tandrel trust).\n";

errors::Error badFile(const std::string& path, const std::string& why) {
  return errors::Error(fmt::format("{} is not an approvals file: {}", path, why));
}

errors::Result<std::vector<Approval>> parse(const std::string& path, const std::string& text) {
  std::vector<Approval> approvals;
  YAML::Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    return badFile(path, e.what());
  }
  if (root.IsNull()) return approvals;
  if (!root.IsMap() || !root["approved"] || !(root["approved"].IsSequence() || root["approved"].IsNull())) {
    return badFile(path, "it holds no list named approved");
  }
  for (const YAML::Node& entry : root["approved"]) {
    if (!entry.IsMap() || !entry["repository"] || !entry["sha256"] || !entry["repository"].IsScalar() ||
        !entry["sha256"].IsScalar()) {
      return badFile(path, fmt::format("line {}: an entry needs a repository and a sha256", entry.Mark().line + 1));
    }
    approvals.push_back({entry["repository"].Scalar(), entry["sha256"].Scalar()});
  }
  return approvals;
}

}  // namespace

std::string GetApprovalsPath() { return platform::JoinPath({ConfigDir(), "approved.yaml"}); }

errors::Result<std::vector<Approval>> LoadApprovals() {
  const std::string path = GetApprovalsPath();
  if (platform::IsNotExist(path)) return std::vector<Approval>{};
  TRY_ASSIGN(std::string text, platform::ReadWholeFile(path, kMaxApprovalsSize));
  return parse(path, text);
}

errors::Status SaveApprovals(const std::vector<Approval>& approvals) {
  std::string text;
  try {
    YAML::Emitter out;
    out << YAML::BeginMap << YAML::Key << "approved" << YAML::Value << YAML::BeginSeq;
    for (const Approval& a : approvals) {
      out << YAML::BeginMap << YAML::Key << "repository" << YAML::Value << YAML::DoubleQuoted << a.Repository
          << YAML::Key << "sha256" << YAML::Value << a.Digest << YAML::EndMap;
    }
    out << YAML::EndSeq << YAML::EndMap;
    text = std::string(kHeader) + out.c_str() + "\n";
  } catch (const YAML::Exception& e) {
    return errors::Error(std::string("failed to encode the approvals: ") + e.what());
  }
  TRY(platform::MakeDirs(ConfigDir(), 0755));
  return platform::ReplaceWholeFile(GetApprovalsPath(), text, 0600);
}

}  // namespace config
