/*
 * Pins the request decoder and validator: field names that must match exactly, the two JSON shapes
 * accepted, the exact error text for each bad input, and the byte limits and check order of
 * validation.
 */
#include "src/claude/request.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vellumora::claude {
namespace {

using platform::Json;

// Field lookup compares bytes exactly, so a different case, a trailing space, the empty name and
// unknown names all map to skip. The describe call appends to the text it is given instead of
// replacing it.
TEST(ClaudeRequestTest, FieldNamesMatchByteForByte) {
  EXPECT_EQ(claude_generate_request_field("system"), ClaudeGenerateRequestField::system);
  EXPECT_EQ(claude_generate_request_field("user"), ClaudeGenerateRequestField::user);
  EXPECT_EQ(claude_generate_request_field("model"), ClaudeGenerateRequestField::model);
  EXPECT_EQ(claude_generate_request_field("label"), ClaudeGenerateRequestField::label);
  for (const char* other : {"System", "label ", "", "prompt"}) {
    EXPECT_EQ(claude_generate_request_field(other), ClaudeGenerateRequestField::skip) << other;
  }
  std::string sink = "> ";
  describe_claude_generate_request(sink);
  EXPECT_EQ(sink, "> struct ClaudeGenerateRequest");
}

// Unknown members such as extra and the capitalised System are skipped, and an array of four
// strings maps by position to system, user, model and label.
TEST(ClaudeRequestTest, ObjectAndArrayFormsDecodeAlike) {
  const Json object = {{"system", "S"}, {"user", "U"}, {"model", "opus"}, {"label", "L"},
                       {"extra", {1, 2}}, {"System", nullptr}};
  const Json array = {"S", "U", "opus", "L"};
  for (const auto& form : {object, array}) {
    auto decoded = decode_claude_generate_request(form);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->system, "S");
    EXPECT_EQ(decoded->user, "U");
    EXPECT_EQ(decoded->model, "opus");
    EXPECT_EQ(decoded->label, "L");
  }
}

TEST(ClaudeRequestTest, DecoderTexts) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Missing members are reported in the order system, user, model, label, whatever order the
  // object uses, and a skipped System member leaves system missing. Numbers keep their JSON kind:
  // 2e0 prints as floating point 2.0, and an integer too large for a signed 64-bit type prints in
  // full. Short arrays report their length against 4 elements; long ones fail on length without
  // the fifth element's type being checked; a bad element comes first, before any length error.
  const Case cases[] = {
      {R"({"system":"S","user":"U","model":"opus"})", "missing field `label`"},
      {R"({})", "missing field `system`"},
      {R"({"System":"S","user":"U","model":"opus","label":"L"})", "missing field `system`"},
      {R"({"system":"S","label":"L"})", "missing field `user`"},
      {R"({"system":"S","user":"U","label":"L"})", "missing field `model`"},
      // "label" is visited first, so its failure wins over the number in "system".
      {R"({"system":1,"label":true})", "invalid type: boolean `true`, expected a string"},
      {R"({"system":"S","user":null})", "invalid type: null, expected a string"},
      {R"({"model":{},"system":"S"})", "invalid type: map, expected a string"},
      {R"({"user":[1]})", "invalid type: sequence, expected a string"},
      {R"({"user":-3})", "invalid type: integer `-3`, expected a string"},
      {R"({"user":18446744073709551615})",
       "invalid type: integer `18446744073709551615`, expected a string"},
      {R"({"user":1.5})", "invalid type: floating point `1.5`, expected a string"},
      {R"({"user":2e0})", "invalid type: floating point `2.0`, expected a string"},
      {"null", "invalid type: null, expected struct ClaudeGenerateRequest"},
      {"false", "invalid type: boolean `false`, expected struct ClaudeGenerateRequest"},
      {"7", "invalid type: integer `7`, expected struct ClaudeGenerateRequest"},
      {R"("say \"hi\"\n")",
       R"(invalid type: string "say \"hi\"\n", expected struct ClaudeGenerateRequest)"},
      {"[]", "invalid length 0, expected struct ClaudeGenerateRequest with 4 elements"},
      {R"(["S"])", "invalid length 1, expected struct ClaudeGenerateRequest with 4 elements"},
      {R"(["S","U","opus"])",
       "invalid length 3, expected struct ClaudeGenerateRequest with 4 elements"},
      {R"(["S","U","opus","L","more"])", "invalid length 5, expected fewer elements in array"},
      {R"(["S","U","opus","L",5])", "invalid length 5, expected fewer elements in array"},
      {R"([1,"U","opus","L"])", "invalid type: integer `1`, expected a string"},
      {R"(["S",null])", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto decoded = decode_claude_generate_request(Json::parse(c.json));
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), c.error);
  }
}

// Limits are in bytes: system 1 to 50,000, so 25,001 two-byte characters (50,002 bytes) fail, and
// white space alone passes; user 1 to 250,000; label 0 to 120. The model must equal an accepted
// name exactly, so a capital letter, a leading space or a trailing newline fails. With several bad
// fields, the system prompt and the label are reported before the model.
TEST(ClaudeRequestTest, ValidationBoundsAndOrder) {
  const std::string system_prompt = "You write scenes.";
  struct Case {
    const char* name;
    ClaudeGenerateRequest request;
    std::optional<std::string> message;
  };
  const std::string two_byte_25001 = [] {
    std::string text;
    for (int i = 0; i < 25'001; ++i) text += "\xC3\xA9";
    return text;
  }();
  const Case cases[] = {
      {"ordinary", {system_prompt, "Write.", "sonnet", "scene"}, std::nullopt},
      {"system 50,000 bytes", {std::string(50'000, 's'), "u", "opus", ""}, std::nullopt},
      {"system of white space only", {"   ", "u", "haiku", ""}, std::nullopt},
      {"system 50,001 bytes", {std::string(50'001, 's'), "u", "opus", ""},
       "Vellumora's Claude system prompt is invalid."},
      {"system 25,001 two-byte characters", {two_byte_25001, "u", "opus", ""},
       "Vellumora's Claude system prompt is invalid."},
      {"empty system", {"", "u", "opus", ""}, "Vellumora's Claude system prompt is invalid."},
      {"user 250,000 bytes", {"s", std::string(250'000, 'u'), "opus", ""}, std::nullopt},
      {"user 250,001 bytes", {"s", std::string(250'001, 'u'), "opus", ""},
       "Vellumora's Claude task is invalid."},
      {"empty user", {"s", "", "opus", ""}, "Vellumora's Claude task is invalid."},
      {"label 120 bytes", {"s", "u", "opus", std::string(120, 'l')}, std::nullopt},
      {"label 121 bytes", {"s", "u", "opus", std::string(121, 'l')},
       "Vellumora's Claude task label is invalid."},
      {"model in capitals", {"s", "u", "Opus", ""}, "Vellumora requested an unsupported Claude model."},
      {"model with a space", {"s", "u", " opus", ""}, "Vellumora requested an unsupported Claude model."},
      {"model with a suffix", {"s", "u", "sonnet\n", ""},
       "Vellumora requested an unsupported Claude model."},
      {"empty system and a bad model", {"", "u", "gpt", ""},
       "Vellumora's Claude system prompt is invalid."},
      {"long label and a bad model", {"s", "u", "gpt", std::string(121, 'l')},
       "Vellumora's Claude task label is invalid."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validate_claude_generate_request(c.request), c.message);
  }
}

}  // namespace
}  // namespace vellumora::claude
