/*
 * Checks that parse_json_text accepts exactly one JSON value surrounded only by JSON white space.
 * It must refuse empty input, trailing text, raw NUL bytes, form feeds, comments, leading non-JSON
 * bytes, invalid UTF-8 and unterminated values.
 */
#include "platform/core/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using namespace std::string_literals;

TEST(JsonTextTest, OneValueWithOnlyJsonWhiteSpaceAround) {
  const std::pair<std::string, Json> accepted[] = {
      {R"({"result":"x"})", Json{{"result", "x"}}},
      {" \t\r\n[1, \"a\"]\n ", Json::array({1, "a"})},
      {"\"\\u0000 escaped\"", Json("\0 escaped"s)},
      {"null", Json(nullptr)},
  };
  for (const auto& [text, value] : accepted) {
    SCOPED_TRACE(text);
    auto parsed = parse_json_text(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, value);
  }
}

TEST(JsonTextTest, RefusesEverythingButOneValue) {
  // Strings holding NUL bytes use the s suffix, because a plain literal would end at the first NUL
  // and never test it.
  const std::string refused[] = {
      "",
      " \n",
      R"({"result":"x"} more)",
      R"({"result":"x"}{})",
      "{\"result\":\"x\"}\0"s,
      "{\"result\":\"x\"}\0garbage"s,
      "{\"result\":\"x\"}\n\0{}"s,
      "[\"vellumora://room/1\"]\0garbage"s,
      "\0{\"result\":\"x\"}"s,
      "{\"result\":\"x\0y\"}"s,
      "{\"a\":\0 1}"s,
      "\xEF\xBB\xBF{}",
      "\f{}",
      "{} /* note */",
      "[\"\xFF\"]",
      "{\"result\":\"x\"",
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_FALSE(parse_json_text(text).has_value());
  }
}

}  // namespace
}  // namespace platform
