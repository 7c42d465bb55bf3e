// Reading the JSON objects other programs print (gh's answers). yaml-cpp reads JSON, so
// the parser the settings file needs serves here too, and it stays inside this folder.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "errors/errors.h"

namespace config {

// The scalars of one JSON object, by their path: a member of a nested object is named
// "<outer>.<inner>" ("headRepository.name"). Strings come decoded, true and false and
// numbers as they are written; null members and the contents of arrays are left out.
// Fails when the text is no JSON object.
errors::Result<std::map<std::string, std::string>> ReadJsonObject(std::string_view text);

}  // namespace config
