// JSON objects read with nlohmann/json, their scalars flattened to paths.
#include "cmd/json_object.h"

#include <nlohmann/json.hpp>

namespace cmd {
namespace {

using Json = nlohmann::json;

void flatten(const Json& object, const std::string& path, std::map<std::string, std::string>& out) {
  for (const auto& [key, value] : object.items()) {
    std::string name = path.empty() ? key : path + "." + key;
    if (value.is_object()) {
      flatten(value, name, out);
    } else if (value.is_string()) {
      out[name] = value.get<std::string>();
    } else if (value.is_boolean() || value.is_number()) {
      out[name] = value.dump();
    }
  }
}

}  // namespace

errors::Result<std::map<std::string, std::string>> ReadJsonObject(std::string_view text) {
  // No exceptions: a text that is not JSON comes back as a discarded value.
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) return errors::Error("not a JSON object: it is no JSON text");
  if (!root.is_object()) return errors::Error("not a JSON object");
  std::map<std::string, std::string> out;
  flatten(root, "", out);
  return out;
}

}  // namespace cmd
