/*
 * Turns the JSON value of the "request" argument into a ClaudeGenerateRequest and then checks it
 * against limits. decode_claude_generate_request accepts two forms: an object keyed by
 * CLAUDE_GENERATE_REQUEST_FIELDS, or an array in that same order. Both forms fill a four-slot
 * array, and from_fields moves that array into the struct. validate_claude_generate_request then
 * applies the byte limits and the model list to the decoded value. Decoding errors use the
 * platform's value-description texts, while validation failures are sentences for the user.
 */
#include "src/claude/request.hpp"

#include "platform/ipc/value_description.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace vellumora::claude {
namespace {

constexpr std::string_view EXPECT_STRING = "a string";
constexpr std::string_view EXPECT_FOUR_ELEMENTS = "struct ClaudeGenerateRequest with 4 elements";
constexpr std::string_view EXPECT_FEWER_ELEMENTS = "fewer elements in array";

constexpr std::string_view SYSTEM_INVALID = "Vellumora's Claude system prompt is invalid.";
constexpr std::string_view USER_INVALID = "Vellumora's Claude task is invalid.";
constexpr std::string_view LABEL_INVALID = "Vellumora's Claude task label is invalid.";
constexpr std::string_view MODEL_UNSUPPORTED = "Vellumora requested an unsupported Claude model.";

// Moves each slot out, so `fields` must not be read afterwards; slot i becomes the i-th member in
// declaration order.
ClaudeGenerateRequest from_fields(std::array<std::string, 4>& fields) {
  return {std::move(fields[0]), std::move(fields[1]), std::move(fields[2]), std::move(fields[3])};
}

}  // namespace

ClaudeGenerateRequestField claude_generate_request_field(std::string_view name) {
  for (std::size_t i = 0; i < CLAUDE_GENERATE_REQUEST_FIELDS.size(); ++i) {
    // The enumerators system to label are 0 to 3, matching the array's indices, so the index casts
    // straight to the enum.
    if (name == CLAUDE_GENERATE_REQUEST_FIELDS[i]) return static_cast<ClaudeGenerateRequestField>(i);
  }
  return ClaudeGenerateRequestField::skip;
}

void describe_claude_generate_request(std::string& sink) { sink += "struct ClaudeGenerateRequest"; }


std::expected<ClaudeGenerateRequest, std::string> decode_claude_generate_request(
    const platform::Json& value) {
  std::array<std::string, 4> fields;
  if (value.is_object()) {
    std::array<bool, 4> given{};
    // The channel's objects hold their members in byte order of the names.
    for (auto it = value.begin(); it != value.end(); ++it) {
      auto field = claude_generate_request_field(it.key());
      if (field == ClaudeGenerateRequestField::skip) continue;
      // A known member that is not a string fails at once, even if other members are also wrong;
      // unknown members are skipped without any type check.
      if (!it->is_string()) return std::unexpected(platform::invalid_type(*it, EXPECT_STRING));
      auto index = static_cast<std::size_t>(field);
      fields[index] = it->get<std::string>();
      given[index] = true;
    }
    // Missing members are reported in declaration order, so an object lacking both "user" and
    // "label" reports "user".
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!given[i]) {
        return std::unexpected("missing field `" + std::string(CLAUDE_GENERATE_REQUEST_FIELDS[i]) + "`");
      }
    }
    return from_fields(fields);
  }
  if (value.is_array()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // An array shorter than four reports its actual length: three elements give
      // invalid_length(3, ...).
      if (i == value.size()) return std::unexpected(platform::invalid_length(i, EXPECT_FOUR_ELEMENTS));
      if (!value[i].is_string()) return std::unexpected(platform::invalid_type(value[i], EXPECT_STRING));
      fields[i] = value[i].get<std::string>();
    }
    // Extra elements are reported only after the first four have all passed the string check.
    if (value.size() > fields.size()) {
      return std::unexpected(platform::invalid_length(value.size(), EXPECT_FEWER_ELEMENTS));
    }
    return from_fields(fields);
  }
  // Neither an object nor an array, so the whole value is reported against the struct description.
  std::string expected;
  describe_claude_generate_request(expected);
  return std::unexpected(platform::invalid_type(value, expected));
}

std::optional<std::string> validate_claude_generate_request(const ClaudeGenerateRequest& request) {
  if (request.system.empty() || request.system.size() > CLAUDE_SYSTEM_MAX_BYTES) {
    return std::string(SYSTEM_INVALID);
  }
  if (request.user.empty() || request.user.size() > CLAUDE_USER_MAX_BYTES) {
    return std::string(USER_INVALID);
  }
  // The label may be empty; only its upper bound is checked.
  if (request.label.size() > CLAUDE_LABEL_MAX_BYTES) return std::string(LABEL_INVALID);
  // Model names compare exactly, so "Opus" or " opus" is unsupported.
  if (std::find(CLAUDE_MODELS.begin(), CLAUDE_MODELS.end(), request.model) == CLAUDE_MODELS.end()) {
    return std::string(MODEL_UNSUPPORTED);
  }
  return std::nullopt;
}

}  // namespace vellumora::claude
