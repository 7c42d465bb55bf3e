// Reading the JSON objects other programs print (gh's answers).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "errors/errors.h"

namespace cmd {

// The scalars of one JSON object, by their path: a member of a nested object is named
// "<outer>.<inner>" ("headRepository.name"). Strings come decoded, true and false and
// numbers as they are written; null members and the contents of arrays are left out.
// Fails when the text is no JSON object.
errors::Result<std::map<std::string, std::string>> ReadJsonObject(std::string_view text);

}  // namespace cmd
