// Slugs: lower-case a-z, 0-9 and single dashes, made from a description or a branch name.
#pragma once

#include <string>
#include <string_view>

namespace utils {

std::string Slugify(std::string_view s);

}  // namespace utils
