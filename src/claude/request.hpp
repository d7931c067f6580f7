#pragma once
// The argument "request" of "claude_generate": decoding and validation.
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/json.hpp"

namespace vellumora::claude {

// UTF-8 texts, in declaration order: the order of the array form and of missing-field reports.
struct ClaudeGenerateRequest {
  std::string system;  // the system prompt
  std::string user;    // the task text, Claude Code's prompt
  std::string model;
  std::string label;  // validated, then carried along unread
};

enum class ClaudeGenerateRequestField { system, user, model, label, skip };

// The member names of the object form, in declaration order.
inline constexpr std::array<std::string_view, 4> CLAUDE_GENERATE_REQUEST_FIELDS = {
    "system", "user", "model", "label"};

inline constexpr std::size_t CLAUDE_SYSTEM_MAX_BYTES = 50'000;
inline constexpr std::size_t CLAUDE_USER_MAX_BYTES = 250'000;
inline constexpr std::size_t CLAUDE_LABEL_MAX_BYTES = 120;
inline constexpr std::array<std::string_view, 3> CLAUDE_MODELS = {"opus", "sonnet", "haiku"};

// Byte for byte; any other name is skipped.
ClaudeGenerateRequestField claude_generate_request_field(std::string_view name);

// Appends "struct ClaudeGenerateRequest", what the decoder expects of the whole value.
void describe_claude_generate_request(std::string& sink);

// An object (members visited in the order it holds them) or an array of four texts; the error
// is the decoder's text.
std::expected<ClaudeGenerateRequest, std::string> decode_claude_generate_request(
    const platform::Json& value);

// The message of the first test that fails, in the order system, user, label, model; byte
// lengths, nothing trimmed.
std::optional<std::string> validate_claude_generate_request(const ClaudeGenerateRequest& request);

}  // namespace vellumora::claude
