// JSON objects as gh prints them, read to their scalars' paths.
#include "cmd/json_object.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Flattens a JSON object into a map from dotted path to text, so the nested name becomes
// "headRepository.name" and 7 becomes "7", while nulls and arrays leave no entry.
TEST(JsonObject, ScalarsByTheirPaths) {
  auto read = cmd::ReadJsonObject(
      R"({"headRefName":"fix/login","headRepository":{"id":"R_1","name":"shop"},"isCrossRepository":true,)"
      R"("number":7,"closed":null,"labels":[{"name":"bug"}],"title":"Caf\u00e9 \"x\"\t\u001b[31m\\"})");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  const std::map<std::string, std::string> expected = {
      {"headRefName", "fix/login"},
      {"headRepository.id", "R_1"},
      {"headRepository.name", "shop"},
      {"isCrossRepository", "true"},
      {"number", "7"},
      {"title", "Café \"x\"\t\x1b[31m\\"},
  };
  EXPECT_EQ(*read, expected);
}

TEST(JsonObject, AnythingElseFails) {
  // Valid JSON whose top level is an array, a string or null is refused just like truncated text.
  for (const char* text : {"", "[1, 2]", "\"text\"", "{\"a\": ", "not json at all: [", "null"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(cmd::ReadJsonObject(text).ok());
  }
}

}  // namespace
