// JSON objects read through yaml-cpp, their scalars flattened to paths.
#include "config/json.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

namespace config {
namespace {

// Recurses only into maps, so lists and nulls match neither branch and add nothing:
// {"a":{"b":1},"c":[2]} gives just "a.b" = "1".
void flatten(const YAML::Node& node, const std::string& path, std::map<std::string, std::string>& out) {
  for (const auto& member : node) {
    if (!member.first.IsScalar()) continue;
    std::string name = path.empty() ? member.first.Scalar() : path + "." + member.first.Scalar();
    const YAML::Node& value = member.second;
    if (value.IsMap()) {
      flatten(value, name, out);
    } else if (value.IsScalar()) {
      // Assignment lets the later member win when two reach the same path, as "a.b" and "b" inside
      // "a" do.
      out[name] = value.Scalar();
    }
  }
}

}  // namespace

errors::Result<std::map<std::string, std::string>> ReadJsonObject(std::string_view text) {
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    return errors::Error("not a JSON object: " + e.msg);
  }
  // Empty text parses without an exception, to a null node, and a list or lone scalar parses too,
  // so they are turned away here.
  if (!root.IsMap()) return errors::Error("not a JSON object");
  std::map<std::string, std::string> out;
  flatten(root, "", out);
  return out;
}

}  // namespace config
